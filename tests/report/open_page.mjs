// Opens a report page in headless Chromium (Debian's /usr/bin/chromium) through the DevTools
// protocol and holds it to what a page mailed to an operator must do: it loads without an
// error on the console, no request leaves the page, and every chart it declares is drawn
// (its canvases hold drawn pixels).
//
//   node open_page.mjs PAGE.html [--charts N] [--screenshot PNG]
//        [--hover CHART_ID] [--time] [--expect-problem REGEX]
//
// Exit status 0 when the page passes (or, with --expect-problem, when it fails in the way
// named), 1 when it does not, 2 when the browser cannot be driven at all.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : undefined;
};
const page = args[0];
const charts = option('--charts');
const screenshot = option('--screenshot');
const expectProblem = option('--expect-problem');
const timing = args.includes('--time');
const hover = option('--hover');
if (!page) {
  console.error('usage: open_page.mjs PAGE.html [--charts N] [--screenshot PNG] [--time] ' +
                '[--expect-problem REGEX]');
  process.exit(2);
}
const pageUrl = pathToFileURL(realpathSync(page)).href;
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

const watchdog = setTimeout(() => finish(2, 'open_page: the browser did not answer in 60 s'),
                            60000);
browser.once('exit', () => finish(2, `open_page: chromium ended early:\n${browserErrors}`));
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

const allowed = (url) => url.startsWith('data:') || url.startsWith('about:') || url === pageUrl;

const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
const call = (method, params) => send(method, params, sessionId);
let loaded;
const loadedPromise = new Promise((resolve) => { loaded = resolve; });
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
      // Nothing leaves the machine, even from a page that fails this test.
      if (allowed(p.request.url)) call('Fetch.continueRequest', { requestId: p.requestId });
      else call('Fetch.failRequest', { requestId: p.requestId, errorReason: 'BlockedByClient' });
      break;
    case 'Page.loadEventFired':
      loaded();
      break;
  }
});
await call('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
await Promise.all(['Runtime', 'Log', 'Network', 'Page'].map((d) => call(`${d}.enable`)));
await call('Emulation.setDeviceMetricsOverride',
           { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });

const evaluate = async (expression) =>
  (await call('Runtime.evaluate', { expression, returnByValue: true })).result.value;

// Processor time of the browser's processes (its own process group), in milliseconds: a
// figure that a busy machine changes less than the time on the clock.
function browserCpuMs() {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === browser.pid) ticks += Number(fields[11]) + Number(fields[12]);
    } catch {}  // a process that ended meanwhile
  }
  return ticks * 10;  // USER_HZ is 100 on Linux
}
const cpuBefore = timing ? browserCpuMs() : 0;
const started = performance.now();
await call('Page.navigate', { url: pageUrl });
await loadedPromise;
// dygraphs draws as the page's script runs; the page lists its charts and those drawn.
let ready = false;
for (let i = 0; i < 200 && !ready; ++i) {
  ready = await evaluate(
    'window.reportCharts !== undefined && ' +
    'window.reportCharts.drawn.length === window.reportCharts.charts.length');
  if (!ready) await new Promise((r) => setTimeout(r, 50));
}
if (!ready) problems.push('the page did not report its charts drawn within 10 s');

// A chart counts as drawn when its canvases hold pixels that are neither empty nor white.
const drawn = await evaluate(`(() => {
  const charts = (window.reportCharts && window.reportCharts.charts) || [];
  return charts.map((id) => {
    let inked = 0;
    for (const canvas of document.getElementById(id).querySelectorAll('canvas')) {
      if (!canvas.width || !canvas.height) continue;
      const px = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < px.length; i += 4) {
        if (px[i + 3] > 0 && (px[i] < 240 || px[i + 1] < 240 || px[i + 2] < 240)) ++inked;
      }
    }
    return { id, inked };
  });
})()`);
// Reading the pixels back waits for the browser to have drawn them all.
const drawnAfter = performance.now() - started;
const cpuUsed = timing ? browserCpuMs() - cpuBefore : 0;
for (const { id, inked } of drawn) {
  if (inked < 200) problems.push(`chart ${id} is blank (${inked} drawn pixels)`);
}
// Every value axis label shows whole: none wider than its room, none cut at the chart's
// left edge.
const cutLabels = await evaluate(`(() => {
  const cut = [];
  for (const label of document.querySelectorAll('.dygraph-axis-label-y')) {
    const box = label.closest('.chart').getBoundingClientRect();
    const room = label.parentElement;
    if (label.scrollWidth > room.clientWidth + 1 || room.getBoundingClientRect().left < box.left - 1) {
      cut.push(label.closest('.chart').id + ': ' + label.textContent);
    }
  }
  return cut;
})()`);
if (cutLabels.length) problems.push(`y-axis labels cut: ${cutLabels.join(', ')}`);
if (charts !== undefined && drawn.length !== Number(charts)) {
  problems.push(`${drawn.length} charts on the page, expected ${charts}`);
}

// Late errors (a timer, a handler) still count.
await new Promise((r) => setTimeout(r, 300));

if (screenshot) {
  const height = await evaluate('document.documentElement.scrollHeight');
  await call('Emulation.setDeviceMetricsOverride',
             { width: 1280, height, deviceScaleFactor: 1, mobile: false });
  await new Promise((r) => setTimeout(r, 300));
  if (hover) {  // the pointer at 60 % across a chart, so that its legend shows values
    const at = await evaluate(`(() => {
      const r = document.getElementById(${JSON.stringify(hover)}).getBoundingClientRect();
      return { x: r.left + 0.6 * r.width, y: r.top + 0.5 * r.height };
    })()`);
    await call('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at.x, y: at.y });
    await new Promise((r) => setTimeout(r, 300));
  }
  const shot = await call('Page.captureScreenshot', { format: 'png' });
  writeFileSync(screenshot, Buffer.from(shot.data, 'base64'));
}
if (timing) {
  const inPage = await evaluate('window.reportCharts && window.reportCharts.drawnAt');
  console.log(`open_page: ${drawn.length} charts drawn and read back ${drawnAfter.toFixed(0)} ms ` +
              'after the page was asked for' +
              (inPage ? `, ${inPage.toFixed(0)} ms after its navigation started (page clock)` : '') +
              `; the browser's processes used ${cpuUsed} ms of processor time for it`);
}
clearTimeout(watchdog);

if (expectProblem) {
  const wanted = new RegExp(expectProblem);
  const seen = problems.some((p) => wanted.test(p));
  finish(seen ? 0 : 1, seen ? `open_page: failed as expected: ${problems.join('; ')}`
                            : `open_page: expected a problem matching ${expectProblem}, saw: ` +
                              (problems.join('; ') || 'none'));
} else {
  finish(problems.length ? 1 : 0, problems.length ? `open_page: ${problems.join('\n')}` : '');
}
