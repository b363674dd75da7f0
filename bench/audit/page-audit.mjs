// SPDX-License-Identifier: MIT
// Lighthouse's audit of the page (bench/page-audit): page-audit.mjs SITE CHROMIUM [RUNS]
//
// Serves SITE on 127.0.0.1 and audits it RUNS times with Lighthouse in the
// headless Chromium at CHROMIUM, as a phone (Lighthouse's default: a slow
// network and a processor 4 times slower, simulated) and as a desktop. It
// prints, for each, the median of each category's score (performance,
// accessibility, best practices, SEO), of the performance metrics, and
// every audit that fell short of full marks in any run.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktop from 'lighthouse/core/config/desktop-config.js';
import {serve} from '../../harness/browsers.mjs';

const [siteArg, chromium, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 5);
const deadline = setTimeout(() => { console.log('page-audit: past 5 minutes'); process.exit(1); }, 300000);
deadline.unref();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const metrics = [
  ['first-contentful-paint', 'FCP', 'ms'], ['largest-contentful-paint', 'LCP', 'ms'],
  ['total-blocking-time', 'TBT', 'ms'], ['cumulative-layout-shift', 'CLS', ''],
  ['speed-index', 'SI', 'ms'],
];

const server = await serve(path.resolve(siteArg));
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tonegen-audit-'));
const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-default-apps', '--mute-audio'];
// Chromium's sandbox refuses to start as root, and only then is it left off.
if (process.getuid?.() === 0) flags.push('--no-sandbox');
const chrome = await chromeLauncher.launch({chromePath: chromium, chromeFlags: flags, userDataDir});
try {
  for (const [name, config] of [['mobile', undefined], ['desktop', desktop]]) {
    const scores = Object.fromEntries(categories.map((c) => [c, []]));
    const values = Object.fromEntries(metrics.map(([id]) => [id, []]));
    const short = new Map();
    for (let i = 0; i < runs; i++) {
      const {lhr} = await lighthouse(server.url, {port: chrome.port, output: 'json', logLevel: 'error',
        onlyCategories: categories}, config);
      if (lhr.runtimeError) throw new Error(`${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
      for (const c of categories) scores[c].push(Math.round(lhr.categories[c].score * 100));
      for (const [id] of metrics) values[id].push(lhr.audits[id].numericValue);
      for (const c of categories) {
        for (const ref of lhr.categories[c].auditRefs) {
          const audit = lhr.audits[ref.id];
          if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
            short.set(ref.id, `${audit.title}${audit.displayValue ? ` (${audit.displayValue})` : ''}`);
          }
        }
      }
    }
    console.log(`${name.padEnd(8)} ${categories.map((c) => `${c} ${median(scores[c])}`).join(', ')}` +
      ` (medians of ${runs} runs; performance ${Math.min(...scores.performance)} to ${Math.max(...scores.performance)})`);
    console.log(`${''.padEnd(8)} ${metrics.map(([id, label, unit]) =>
      `${label} ${unit ? Math.round(median(values[id])) + ' ' + unit : median(values[id]).toFixed(3)}`).join(', ')}`);
    for (const [id, title] of short) console.log(`${''.padEnd(8)} short of full marks: ${id}: ${title}`);
  }
} finally {
  chrome.kill();
  server.close();
  fs.rmSync(userDataDir, {recursive: true, force: true});
}
process.exit(0);
