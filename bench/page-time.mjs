// SPDX-License-Identifier: MIT
// The page's own time to make the tone (bench/page-time):
//
//   page-time.mjs SITE LOADS FRESH_MS [VARIANTS]
//
// Opens SITE/index.html from file:// LOADS times in each browser, each
// load in a new page, and prints one line a browser and place of the run:
// the median and the least of the page's own time to make the tone (all of
// its work from decoding the module to the bytes handed back, its
// window.tonegen.totalMs), of the run alone, and of the time from the
// navigation to the tone offered; the page's median over FRESH_MS, the
// native generation into fresh memory. The run is in a Worker, as shipped,
// and in the page itself, where the page finds no Worker. Then, in
// Chromium at 1 and 4 times CPU throttling, the longest task of the page's
// main thread from the navigation to the digest, from Chromium's trace.
// With VARIANTS set to 1 it also runs each browser with its WebAssembly
// compilers chosen: Chromium's baseline compiler (Liftoff) alone, its
// optimizing one (TurboFan) alone; Firefox's baseline alone and its
// optimizing one (Ion) alone.
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {findBrowser, launch, outcomeOf} from '../harness/browsers.mjs';

const [siteArg, loadsArg, freshArg, variantsArg] = process.argv.slice(2);
const url = pathToFileURL(path.join(path.resolve(siteArg), 'index.html')).href;
const loads = Number(loadsArg || 9);
const fresh = Number(freshArg);
const deadline = setTimeout(() => { console.log('page-time: past 5 minutes'); process.exit(1); }, 300000);
deadline.unref();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// A page of an older build may not report every time.
const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(1).padStart(6)} ms` : '   n/a   ');
const noWorker = () => { delete window.Worker; };
const runs = [
  ['chromium', 'worker', {}],
  ['chromium', 'main thread', {}, noWorker],
  ['firefox', 'worker', {}],
  ['firefox', 'main thread', {}, noWorker],
];
if (variantsArg === '1') {
  runs.push(
    ['chromium', 'Liftoff only', {chromiumFlags: ['--js-flags=--liftoff --no-wasm-tier-up']}],
    ['chromium', 'TurboFan only', {chromiumFlags: ['--js-flags=--no-liftoff']}],
    ['chromium', 'eager tier-up', {chromiumFlags: ['--js-flags=--wasm-tiering-budget=1']}],
    ['firefox', 'baseline only', {firefoxPrefs: {'javascript.options.wasm_optimizingjit': false}}],
    ['firefox', 'Ion only', {firefoxPrefs: {'javascript.options.wasm_baselinejit': false}}]);
}
for (const [kind, what, options, before] of runs) {
  const executable = findBrowser(kind);
  if (!executable) {
    console.log(`${kind.padEnd(9)} ${what.padEnd(14)} not found`);
    continue;
  }
  const run = await launch(kind, executable, options);
  const total = [], alone = [], offered = [];
  let where = '';
  try {
    for (let i = 0; i < loads; i++) {
      const page = await run.browser.newPage();
      if (before) await page.evaluateOnNewDocument(before);
      await page.goto(url);
      const result = await outcomeOf(page);
      await page.close();
      if (result.status !== 0) throw new Error(`status ${result.status} ${result.fault || ''}`);
      total.push(result.totalMs);
      alone.push(result.runMs);
      offered.push(result.offeredMs);
      where = result.where;
    }
  } finally {
    await run.close();
  }
  const ratio = fresh > 0 ? `, ${(median(total) / fresh).toFixed(2)} times the native fresh` : '';
  console.log(`${kind.padEnd(9)} ${what.padEnd(14)} page ${ms(median(total))} median, ${ms(Math.min(...total))} least${ratio};` +
    ` the run alone ${ms(median(alone))} median; offered ${ms(median(offered))} after the navigation` +
    ` (${loads} loads, run in the ${where === 'worker' ? 'Worker' : 'page'})`);
}

// The longest task of the page's main thread in Chromium's trace, from
// the navigation to the outcome's end, under CPU throttling.
const chromium = findBrowser('chromium');
if (chromium) {
  for (const rate of [1, 4]) {
    const run = await launch('chromium', chromium);
    const longest = [], offered = [];
    try {
      for (let i = 0; i < loads; i++) {
        const page = await run.browser.newPage();
        const session = await page.createCDPSession();
        await session.send('Emulation.setCPUThrottlingRate', {rate});
        await page.tracing.start({categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline']});
        await page.goto(url);
        const result = await outcomeOf(page, 60000);
        const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
        await page.close();
        if (result.status !== 0) throw new Error(`status ${result.status} ${result.fault || ''}`);
        // The main thread of the page's renderer: the one that parsed it.
        const mains = new Set(trace.traceEvents
          .filter((e) => e.name === 'ParseHTML' && e.args?.beginData?.url === url)
          .map((e) => `${e.pid}:${e.tid}`));
        const tasks = trace.traceEvents.filter((e) => e.name === 'RunTask' && e.ph === 'X' &&
          mains.has(`${e.pid}:${e.tid}`));
        longest.push(Math.max(0, ...tasks.map((e) => e.dur / 1000)));
        offered.push(result.offeredMs);
      }
    } finally {
      await run.close();
    }
    console.log(`chromium  ${`${rate}x CPU`.padEnd(14)} longest main-thread task ${ms(median(longest))} median,` +
      ` ${ms(Math.max(...longest))} most; offered ${ms(median(offered))} after the navigation (${loads} loads)`);
  }
}
process.exit(0);
