// SPDX-License-Identifier: MIT
// Debian's Chromium and Firefox ESR, driven by puppeteer-core (Firefox
// through WebDriver BiDi), for the page's tests and bench/page-time. Each
// browser is found on the PATH, or where TONEGEN_CHROMIUM or
// TONEGEN_FIREFOX names it, and starts headless with a fresh profile,
// autoplay allowed and nothing of its own sent to the network.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import puppeteer from 'puppeteer-core';

const KINDS = {
  chromium: {setting: 'TONEGEN_CHROMIUM', names: ['chromium', 'chromium-browser']},
  firefox: {setting: 'TONEGEN_FIREFOX', names: ['firefox-esr', 'firefox']},
};

// The browser's program, or null where there is none.
export function findBrowser(kind) {
  const named = process.env[KINDS[kind].setting];
  if (named) return fs.existsSync(named) ? named : null;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of KINDS[kind].names) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// With `noScript`, Firefox starts with JavaScript off: its WebDriver BiDi
// cannot turn it off for one page.
//
// With `proxy`, a port on 127.0.0.1, the browser sends every request for
// another host there (proxyCatcher below), so that a request that would
// leave the machine is seen even where the page's interception does not
// show it (Firefox's WebDriver BiDi, for a page from a file: URL).
//
// chromiumFlags and firefoxPrefs add to the browser's start (the bench
// chooses the WebAssembly compilers with them).
export async function launch(kind, executablePath,
  {noScript = false, proxy = 0, chromiumFlags = [], firefoxPrefs = {}} = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), `tonegen-${kind}-`));
  let browser;
  if (kind === 'chromium') {
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-default-apps',
      '--autoplay-policy=no-user-gesture-required', '--mute-audio',
      `--user-data-dir=${userDataDir}`, ...chromiumFlags,
    ];
    // Every other host's requests go to the proxy; 127.0.0.1 is never sent there.
    if (proxy) args.push(`--proxy-server=http://127.0.0.1:${proxy}`);
    // Chromium's sandbox refuses to start as root, and only then is it left off.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      browser: 'chrome', executablePath, headless: true, args, userDataDir,
      ignoreDefaultArgs: ['--headless=new'], protocolTimeout: 30000,
    });
  } else {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, userDataDir, protocolTimeout: 30000,
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.blocking_policy': 0,
        'media.volume_scale': '0.0',
        'app.update.enabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
        'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false,
        ...(noScript ? {'javascript.enabled': false} : {}),
        ...(proxy ? {
          'network.proxy.type': 1,
          'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': proxy,
          'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': proxy,
          'network.proxy.socks': '', 'network.proxy.no_proxies_on': '127.0.0.1',
          'network.proxy.allow_hijacking_localhost': false,
        } : {}),
        ...firefoxPrefs,
      },
    });
  }
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      fs.rmSync(userDataDir, {recursive: true, force: true});
    },
  };
}

// A static server of `folder` on 127.0.0.1 at a free port. The files that
// `late` names are sent that many milliseconds late; those that `missing`
// names are not found; `headers` go with every file.
export async function serve(folder, {late = {}, missing = [], headers = {}} = {}) {
  const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                 '.png': 'image/png', '.txt': 'text/plain; charset=utf-8'};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(folder, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory() ||
        missing.includes(path.basename(file))) {
      response.writeHead(404).end();
      return;
    }
    setTimeout(() => {
      response.writeHead(200, {...headers, 'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      fs.createReadStream(file).pipe(response);
    }, late[path.basename(file)] || 0);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

// A proxy on 127.0.0.1 that forwards nothing: it records what was asked
// of it, and refuses.
export async function proxyCatcher() {
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(request.url);
    response.writeHead(502).end();
  });
  server.on('connect', (request, socket) => {
    asked.push(`https://${request.url}/`);
    socket.end('HTTP/1.1 502 Refused\r\n\r\n');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {port: server.address().port, asked, close: () => server.close()};
}

// Waits for the page to say it has finished making the tone, or failed.
export async function outcomeOf(page, timeout = 20000) {
  await page.waitForFunction(() => window.tonegen && window.tonegen.done, {timeout, polling: 50});
  return page.evaluate(() => JSON.parse(JSON.stringify(window.tonegen)));
}
