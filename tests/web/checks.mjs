// SPDX-License-Identifier: MIT
// What the browser tests share: their bound, each check printed as ok or
// FAIL, and the tally that gives the exit status.
//
//   const {check, finish} = checks(kind, 90);
//
// Past `seconds` the run fails, whatever it was waiting for.
export function checks(kind, seconds) {
  const deadline = setTimeout(() => {
    console.log(`FAIL: ${kind} took more than ${seconds} s`);
    process.exit(1);
  }, seconds * 1000);
  deadline.unref();
  let failures = 0, passes = 0;
  return {
    check(what, ok, detail = '') {
      if (ok) passes++; else failures++;
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${kind}: ${what}${detail ? ` (${detail})` : ''}`);
    },
    // Prints the tally and exits, 1 if any check failed.
    finish() {
      console.log(`${kind}: ${passes} passed, ${failures} failed`);
      process.exit(failures ? 1 : 0);
    },
  };
}
