// Headless Chromium (Debian's /usr/bin/chromium) driven through the DevTools protocol, for
// the checks of the report page: it opens one tab and gathers what a page mailed to an
// operator must never do (an uncaught exception, an error on the console, a request that
// leaves the page), blocking any such request so that nothing leaves the machine.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// `allowed(url)`: the requests the page may make. `tool`: the name that starts messages.
// Returns { call, evaluate, nextLoad, finish, problems, pid, listen }.
export async function openBrowser({ allowed, tool, watchdogSeconds = 60 }) {
  const problems = [];
  const profile = mkdtempSync(join(tmpdir(), 'trevolo-chromium-'));
  // The DevTools protocol over a pipe (file descriptors 3 and 4 of the browser, one message
  // per NUL): no port is opened, and any Node with child_process can drive it.
  const browser = spawn('/usr/bin/chromium', [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage', `--user-data-dir=${profile}`, '--remote-debugging-pipe',
    'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
  const toBrowser = browser.stdio[3];
  const fromBrowser = browser.stdio[4];
  let browserErrors = '';
  browser.stderr.on('data', (chunk) => { browserErrors += chunk; });

  let finishing = false;
  function finish(status, message) {
    if (finishing) return;
    finishing = true;
    if (message) console.error(message);
    const cleanUp = () => {
      // Chromium's helpers may still be closing their files in the profile for a moment.
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      process.exit(status);
    };
    if (browser.exitCode !== null || browser.signalCode !== null) return cleanUp();
    browser.once('exit', () => {
      try {
        process.kill(-browser.pid, 'SIGKILL');  // what is left of its own process group
      } catch {}
      cleanUp();
    });
    // Closed the way a user closes it, so it ends its helpers; killed if it does not.
    try {
      toBrowser.write(JSON.stringify({ id: 0, method: 'Browser.close' }) + '\0');
    } catch {}
    setTimeout(() => process.kill(-browser.pid, 'SIGKILL'), 5000).unref();
  }

  setTimeout(() => finish(2, `${tool}: the browser did not answer in ${watchdogSeconds} s`),
             watchdogSeconds * 1000).unref();
  browser.once('exit', () => finish(2, `${tool}: chromium ended early:\n${browserErrors}`));
  toBrowser.on('error', () => {});

  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  function receive(message) {
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else if (message.method) {
      for (const listen of listeners) listen(message);
    }
  }
  let received = Buffer.alloc(0);
  fromBrowser.on('data', (chunk) => {
    received = Buffer.concat([received, chunk]);
    for (let end = received.indexOf(0); end >= 0; end = received.indexOf(0)) {
      receive(JSON.parse(received.subarray(0, end).toString('utf8')));
      received = received.subarray(end + 1);
    }
  });
  function send(method, params = {}, sessionId) {
    const id = nextId++;
    toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
  }

  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const call = (method, params) => send(method, params, sessionId);
  let loadWaiters = [];
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    const p = m.params;
    switch (m.method) {
      case 'Runtime.exceptionThrown':
        problems.push(`uncaught exception: ${p.exceptionDetails.exception?.description ??
                                              p.exceptionDetails.text}`);
        break;
      case 'Runtime.consoleAPICalled':
        if (p.type === 'error' || p.type === 'assert') {
          problems.push(`console error: ${p.args.map((a) => a.value ?? a.description).join(' ')}`);
        }
        break;
      case 'Log.entryAdded':
        if (p.entry.level === 'error') problems.push(`console error: ${p.entry.text}`);
        break;
      case 'Network.requestWillBeSent':
        if (!allowed(p.request.url)) problems.push(`request leaves the page: ${p.request.url}`);
        break;
      case 'Fetch.requestPaused':
        // Nothing leaves the machine, even from a page that fails the check.
        if (allowed(p.request.url)) call('Fetch.continueRequest', { requestId: p.requestId });
        else call('Fetch.failRequest', { requestId: p.requestId, errorReason: 'BlockedByClient' });
        break;
      case 'Page.loadEventFired':
        for (const resolve of loadWaiters) resolve();
        loadWaiters = [];
        break;
    }
  });
  await call('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
  await Promise.all(['Runtime', 'Log', 'Network', 'Page'].map((d) => call(`${d}.enable`)));
  await call('Emulation.setDeviceMetricsOverride',
             { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });

  const evaluate = async (expression) =>
    (await call('Runtime.evaluate', { expression, returnByValue: true })).result.value;
  // The next load event of the tab: ask for it before what makes the page load.
  const nextLoad = () => new Promise((resolve) => loadWaiters.push(resolve));
  return { call, evaluate, nextLoad, finish, problems, pid: browser.pid,
           listen: (f) => listeners.push(f) };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until the report page says every chart it declared is drawn; false after 10 s.
export async function chartsDrawn(evaluate) {
  for (let i = 0; i < 200; ++i) {
    if (await evaluate('window.reportCharts !== undefined && ' +
                       'window.reportCharts.drawn.length === window.reportCharts.charts.length')) {
      return true;
    }
    await sleep(50);
  }
  return false;
}
