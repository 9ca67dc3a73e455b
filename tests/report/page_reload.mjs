// The report page of a followed station in headless Chromium (chromium.mjs), with no action
// from the test while the page reloads itself:
//
//   node page_reload.mjs PAGE.html [--http] [--screenshot PNG] STEP
//   STEP: --keeps-zoom SECONDS   drag to zoom a time chart as a user does, then wait (at most
//                                SECONDS + 15 s) for the page's own reload: every time chart
//                                shows the zoomed range again, the address's fragment holds
//                                it, and the page is scrolled as it was
//         --fragments            a fragment naming a range zooms every time chart to it; a pan
//                                moves them all and the fragment; one that names none is
//                                ignored without an error; a double click unzooms and clears
//                                the fragment
//         --no-reload SECONDS    the page is the same document SECONDS later
//         --more-intervals [--than N] [--ready-file PATH] [--within SECONDS]
//                                waits (at most SECONDS, default 60) through the page's reloads
//                                until its figures count more than N intervals (default: as
//                                many as at the first load) and the rate chart draws more rows
//                                than at the first load; PATH is made once that first count is
//                                read, for whoever then makes the station's log grow
// --http: the page comes from a small web server on 127.0.0.1 (its ETag and 304 as common
// servers send them) instead of from the file. --expect-problem REGEX: the page is to fail,
// in the way named (the check seen to fail).
// Exit status 0 when the page passes (or fails as expected), 1 when it does not, 2 when the
// browser cannot be driven.
import { createServer } from 'node:http';
import { readFileSync, realpathSync, statSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chartsDrawn, openBrowser, sleep } from './chromium.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : undefined;
};
const page = args[0];
if (!page || !['--keeps-zoom', '--fragments', '--no-reload', '--more-intervals']
                  .some((s) => args.includes(s))) {
  console.error('usage: page_reload.mjs PAGE.html [--http] [--screenshot PNG] --keeps-zoom ' +
                'SECONDS | --fragments | --no-reload SECONDS | --more-intervals [--than N] ' +
                '[--ready-file PATH] [--within SECONDS]');
  process.exit(2);
}
const path = realpathSync(page);
const within = Number(option('--within') ?? 60);

// The page as a web server gives it: read anew for each request, so a page renamed over it
// is what the next request sees; a revalidation of an unchanged page gets 304.
const served = { whole: 0, unchanged: 0 };
async function serve() {
  const server = createServer((request, response) => {
    const asked = new URL(request.url, 'http://x').pathname;
    if (asked === '/favicon.ico') {
      response.writeHead(204).end();
      return;
    }
    if (asked !== '/' + basename(path)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const stat = statSync(path);
      const tag = `"${stat.mtimeMs.toString(16)}-${stat.size.toString(16)}"`;
      if (request.headers['if-none-match'] === tag) {
        ++served.unchanged;
        response.writeHead(304, { ETag: tag }).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', ETag: tag,
                                'Last-Modified': stat.mtime.toUTCString() });
      ++served.whole;
      response.end(readFileSync(path));
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.unref();
  return `http://127.0.0.1:${server.address().port}/${encodeURIComponent(basename(path))}`;
}
const pageUrl = args.includes('--http') ? await serve() : pathToFileURL(path).href;
// A browser asks a web server for its icon by itself; the page asks for nothing.
const allowed = (url) => url.startsWith('data:') || url.startsWith('about:') || url === pageUrl ||
                         url === new URL('/favicon.ico', pageUrl).href;
const watchdog = 60 + Math.max(within, Number(option('--keeps-zoom') ?? 0),
                                Number(option('--no-reload') ?? 0));
const { call, evaluate, nextLoad, finish, problems } =
  await openBrowser({ allowed, tool: 'page_reload', watchdogSeconds: watchdog });
const fail = (message) => problems.push(message);
// What was seen, said when the page passes.
const seen = [];

// A new document each time, even where only the fragment differs from the address before.
async function open(url) {
  for (const to of ['about:blank', url]) {
    const loaded = nextLoad();
    await call('Page.navigate', { url: to });
    await loaded;
  }
  if (!(await chartsDrawn(evaluate))) fail(`${url}: the charts were not drawn within 10 s`);
}

// Marks the document, so that a new one (a reload) is known by the mark's absence.
const mark = () => evaluate('window.trevoloTestMark = true');
const sameDocument = () => evaluate('window.trevoloTestMark === true');
const navigationType = () =>
  evaluate("performance.getEntriesByType('navigation')[0].type");

// Every time chart: its id, whether it is zoomed in time, and the range it shows.
const timeRanges = () => evaluate(`window.reportCharts.timeCharts.map((g) =>
  ({ id: g.maindiv_.id, zoomed: g.isZoomed('x'), range: g.xAxisRange() }))`);

function expectRanges(ranges, expected, when) {
  if (ranges.length < 2) fail(`${when}: ${ranges.length} time charts, expected several`);
  for (const { id, zoomed, range } of ranges) {
    if (expected === null) {
      if (zoomed) fail(`${when}: ${id} is zoomed to ${range}`);
    } else if (!zoomed || Math.abs(range[0] - expected[0]) > 1 ||
               Math.abs(range[1] - expected[1]) > 1) {
      fail(`${when}: ${id} shows ${zoomed ? range : 'everything'}, expected ${expected}`);
    }
  }
}

const stampOf = (ms) => new Date(Math.round(ms)).toISOString().replace(/(\.000)?Z$/, '');
const fragmentOf = (range) => `#from=${stampOf(range[0])}&to=${stampOf(range[1])}`;

// Waits for the page's own next load (`load`, asked for before anything that may start it);
// false if none comes within `seconds`.
async function reloaded(seconds, load = nextLoad()) {
  const late = sleep(seconds * 1000).then(() => false);
  if (!(await Promise.race([load.then(() => true), late]))) return false;
  if (!(await chartsDrawn(evaluate))) fail('after the reload the charts were not drawn in 10 s');
  return true;
}

// A drag across the middle of the rate chart, as a user zooms in dygraphs (while the right
// button is held), and the range it zooms to, read before the left button is let go.
async function dragToZoom(id) {
  await evaluate(`document.getElementById('${id}').scrollIntoView()`);
  const box = await evaluate(`(() => {
    const r = document.getElementById('${id}').querySelector('canvas').getBoundingClientRect();
    const g = window.reportCharts.timeCharts.find((c) => c.maindiv_.id === '${id}');
    const a = g.getArea();
    return { left: r.left, top: r.top, x: a.x, w: a.w, y: a.y + a.h / 2 };
  })()`);
  const from = Math.round(box.left + box.x + 0.35 * box.w);
  const to = Math.round(box.left + box.x + 0.6 * box.w);
  const y = Math.round(box.top + box.y);
  const mouse = (type, x, extra = {}) =>
    call('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1, ...extra });
  await mouse('mouseMoved', from, { button: 'none', buttons: 2 });
  await mouse('mousePressed', from, { buttons: 3 });
  for (let step = 1; step <= 10; ++step) {
    await mouse('mouseMoved', from + ((to - from) * step) / 10, { buttons: 3 });
  }
  const expected = await evaluate(`(() => {
    const g = window.reportCharts.timeCharts.find((c) => c.maindiv_.id === '${id}');
    return [g.toDataXCoord(${from - box.left}), g.toDataXCoord(${to - box.left})];
  })()`);
  await mouse('mouseReleased', to, { buttons: 2 });
  return expected;
}

// Shift and drag, as a user pans in dygraphs: `dx` pixels to the right.
async function pan(id, dx) {
  await evaluate(`document.getElementById('${id}').scrollIntoView()`);
  const at = await evaluate(`(() => {
    const r = document.getElementById('${id}').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  })()`);
  const shift = 8;
  const mouse = (type, x, buttons) => call('Input.dispatchMouseEvent',
    { type, x, y: at.y, button: 'left', buttons, clickCount: 1, modifiers: shift });
  await mouse('mousePressed', at.x, 1);
  for (let step = 1; step <= 10; ++step) await mouse('mouseMoved', at.x + (dx * step) / 10, 1);
  await mouse('mouseReleased', at.x + dx, 0);
}

async function doubleClick(id) {
  await evaluate(`document.getElementById('${id}').scrollIntoView()`);
  const at = await evaluate(`(() => {
    const r = document.getElementById('${id}').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  })()`);
  for (const clickCount of [1, 2]) {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await call('Input.dispatchMouseEvent', { type, ...at, button: 'left', clickCount });
    }
  }
}

async function keepsZoom(period) {
  // The right button held from before the drag until the checks are done: the page puts
  // its reload off while a button is down. A reload before the button was down (the page
  // loaded on a busy machine) is tried again.
  const right = (type, buttons) => call('Input.dispatchMouseEvent',
                                        { type, x: 5, y: 5, button: 'right', buttons });
  for (let attempt = 0; attempt < 3; ++attempt) {
    await open(pageUrl);
    await mark();
    await right('mousePressed', 2);
    if (await sameDocument()) break;
    await right('mouseReleased', 0);
  }
  const zoomed = await dragToZoom('chart-rate');
  const expected = zoomed.map(Math.round);
  // Before the reload: every time chart follows the one dragged, the fragment names it.
  expectRanges(await timeRanges(), zoomed, 'after the drag');
  await sleep(500);
  const hash = await evaluate('location.hash');
  if (hash !== fragmentOf(zoomed)) {
    fail(`after the drag the fragment is "${hash}", expected ${fragmentOf(zoomed)}`);
  }
  if (!(await sameDocument())) fail('the page reloaded while a button was held');
  const scrolled = await evaluate('scrollY');
  const load = nextLoad();
  await right('mouseReleased', 0);
  if (!(await reloaded(period + 15, load))) {
    fail(`the page did not reload itself within ${period + 15} s`);
    return;
  }
  if (await evaluate('window.trevoloTestMark')) fail('the page is the same document, not a new one');
  if ((await navigationType()) !== 'reload') fail(`the new page came by ${await navigationType()}`);
  expectRanges(await timeRanges(), expected, 'after the reload');
  // The browser brings the reader back to where the page was scrolled.
  const scrolledAfter = await evaluate('scrollY');
  if (Math.abs(scrolledAfter - scrolled) > 1) {
    fail(`scrolled to ${scrolled} before the reload, to ${scrolledAfter} after`);
  }
  const kept = await evaluate('location.hash');
  if (kept !== fragmentOf(expected)) fail(`after the reload the fragment is "${kept}"`);
  seen.push(`zoomed to ${fragmentOf(expected)}, kept across the page's reload`);
}

async function fragments() {
  // A range as a copied address names it: every time chart opens zoomed to it exactly.
  await open(pageUrl);
  const whole = (await timeRanges())[0].range;
  const range = [Math.round(whole[0] + (whole[1] - whole[0]) * 0.2),
                 Math.round(whole[0] + (whole[1] - whole[0]) * 0.4)];
  await open(pageUrl + fragmentOf(range));
  expectRanges(await timeRanges(), range, fragmentOf(range));
  // A pan moves them all and the fragment with them.
  await pan('chart-rate', -200);
  await sleep(500);
  const ranges = await timeRanges();
  const panned = ranges.find((r) => r.id === 'chart-rate').range;
  if (!(panned[0] > range[0] + 1000)) fail(`the pan moved the rate chart to ${panned}`);
  expectRanges(ranges, panned, 'after a pan');
  const moved = await evaluate('location.hash');
  if (moved !== fragmentOf(panned)) {
    fail(`after a pan the fragment is "${moved}", expected ${fragmentOf(panned)}`);
  }
  // A double click unzooms them all and clears the fragment.
  await doubleClick('chart-angle');
  await sleep(500);
  expectRanges(await timeRanges(), null, 'after a double click');
  const hash = await evaluate('location.hash');
  if (hash !== '') fail(`after a double click the fragment is still "${hash}"`);
  for (const garbage of ['#from=2026-03-01T05:00:00&to=2026-03-01T01:00:00', '#from=x&to=y',
                         '#from=2026-13-45T99:99:99&to=2026-03-01T01:00:00', '#from=1&to=2',
                         '#%E0%A4%A', '#from=2026-03-01T01:00:00', '#figures']) {
    await open(pageUrl + garbage);
    expectRanges(await timeRanges(), null, garbage);
  }
  seen.push("a fragment's range zooms every time chart, a pan moves them all and the " +
            'fragment; a double click and fragments naming no range leave them whole');
}

async function noReload(seconds) {
  await open(pageUrl);
  await mark();
  if (await reloaded(seconds)) fail(`the page loaded anew within ${seconds} s`);
  else if (!(await sameDocument())) fail('the page is not the document it was');
  else seen.push(`the page stayed the same document for ${seconds} s`);
}

// The figures' interval count and the rate chart's rows.
const counts = () => evaluate(`(() => {
  const row = [...document.querySelectorAll('#figures tr')]
    .find((r) => r.querySelector('th').textContent === 'Intervals');
  const g = window.reportCharts.timeCharts.find((c) => c.maindiv_.id === 'chart-rate');
  return { intervals: row ? Number(row.querySelector('td').textContent) : NaN,
           rows: g ? g.numRows() : 0 };
})()`);

async function moreIntervals() {
  await open(pageUrl);
  const first = await counts();
  const than = Number(option('--than') ?? first.intervals);
  console.log(`page_reload: ${first.intervals} intervals and ${first.rows} rate rows at first`);
  if (option('--ready-file')) writeFileSync(option('--ready-file'), `${first.intervals}\n`);
  let reloads = 0;
  for (const end = Date.now() + within * 1000; Date.now() < end;) {
    if (!(await reloaded((end - Date.now()) / 1000))) break;
    ++reloads;
    const now = await counts();
    if (now.intervals > than && now.rows > first.rows) {
      seen.push(`${now.intervals} intervals and ${now.rows} rate rows after ` +
                  `${reloads} reloads`);
      return;
    }
  }
  fail(`no more than ${than} intervals drawn within ${within} s (${reloads} reloads)`);
}

if (option('--keeps-zoom')) await keepsZoom(Number(option('--keeps-zoom')));
if (args.includes('--fragments')) await fragments();
if (option('--no-reload')) await noReload(Number(option('--no-reload')));
if (args.includes('--more-intervals')) await moreIntervals();
await sleep(300);  // late errors (a timer, a handler) still count
if (option('--screenshot')) {
  const height = await evaluate('document.documentElement.scrollHeight');
  await call('Emulation.setDeviceMetricsOverride',
             { width: 1280, height, deviceScaleFactor: 1, mobile: false });
  await sleep(300);
  const shot = await call('Page.captureScreenshot', { format: 'png' });
  writeFileSync(option('--screenshot'), Buffer.from(shot.data, 'base64'));
}
const expectProblem = option('--expect-problem');
if (expectProblem) {
  const failed = problems.some((p) => new RegExp(expectProblem).test(p));
  finish(failed ? 0 : 1, failed ? `page_reload: failed as expected: ${problems.join('; ')}`
                                : `page_reload: expected a problem matching ${expectProblem}, ` +
                                  `saw: ${problems.join('; ') || 'none'}`);
} else if (problems.length) {
  finish(1, `page_reload: ${problems.join('\n')}`);
} else {
  if (args.includes('--http')) {
    seen.push(`the server gave the page ${served.whole} times, and ${served.unchanged} times ` +
              'said it was unchanged');
  }
  for (const line of seen) console.log(`page_reload: ${line}`);
  finish(0);
}
