// SPDX-License-Identifier: MIT
// The page's own time to make the tone (bench/page-time): page-time.mjs SITE LOADS [VARIANTS]
//
// Opens SITE/index.html from file:// LOADS times in each browser, each
// load in a new page, and prints one line a browser: the median and the
// least of the page's time to make the tone (decoding the module,
// compiling, instantiating and the run, performance.now() around them)
// and of the run alone. With VARIANTS set to 1 it also runs each browser
// with its WebAssembly compilers chosen: Chromium's baseline compiler
// (Liftoff) alone, its optimizing one (TurboFan) alone; Firefox's
// baseline alone and its optimizing one (Ion) alone.
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {findBrowser, launch, outcomeOf} from '../tests/web/browsers.mjs';

const [siteArg, loadsArg, variantsArg] = process.argv.slice(2);
const url = pathToFileURL(path.join(path.resolve(siteArg), 'index.html')).href;
const loads = Number(loadsArg || 9);
const deadline = setTimeout(() => { console.log('page-time: past 4 minutes'); process.exit(1); }, 240000);
deadline.unref();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const runs = [
  ['chromium', 'as shipped', {}],
  ['firefox', 'as shipped', {}],
];
if (variantsArg === '1') {
  runs.push(
    ['chromium', 'Liftoff only', {chromiumFlags: ['--js-flags=--liftoff --no-wasm-tier-up']}],
    ['chromium', 'TurboFan only', {chromiumFlags: ['--js-flags=--no-liftoff']}],
    ['chromium', 'eager tier-up', {chromiumFlags: ['--js-flags=--wasm-tiering-budget=1']}],
    ['firefox', 'baseline only', {firefoxPrefs: {'javascript.options.wasm_optimizingjit': false}}],
    ['firefox', 'Ion only', {firefoxPrefs: {'javascript.options.wasm_baselinejit': false}}]);
}
for (const [kind, what, options] of runs) {
  const executable = findBrowser(kind);
  if (!executable) {
    console.log(`${kind.padEnd(9)} ${what.padEnd(14)} not found`);
    continue;
  }
  const run = await launch(kind, executable, options);
  const total = [], alone = [];
  try {
    for (let i = 0; i < loads; i++) {
      const page = await run.browser.newPage();
      await page.goto(url);
      const result = await outcomeOf(page);
      await page.close();
      if (result.status !== 0) throw new Error(`status ${result.status} ${result.fault || ''}`);
      total.push(result.totalMs);
      alone.push(result.runMs);
    }
  } finally {
    await run.close();
  }
  const ms = (x) => `${x.toFixed(1).padStart(6)} ms`;
  console.log(`${kind.padEnd(9)} ${what.padEnd(14)} page ${ms(median(total))} median, ${ms(Math.min(...total))} least;` +
    ` the run alone ${ms(median(alone))} median, ${ms(Math.min(...alone))} least (${loads} loads)`);
}
process.exit(0);
