// Opens a report page in headless Chromium (Debian's /usr/bin/chromium) through the DevTools
// protocol and holds it to what a page mailed to an operator must do: it loads without an
// error on the console, no request leaves the page, and every chart it declares is drawn
// (its canvases hold drawn pixels).
//
//   node open_page.mjs PAGE.html [--charts N] [--screenshot PNG]
//        [--hover CHART_ID] [--time] [--expect-problem REGEX] [--bands]
//        [--first-chart-above PX]
//
// --bands: the page carries drive outages, and every time chart shades each of them (the
// pixels down the middle of its span are tinted with the band's colour).
// --first-chart-above PX: in a window 1280 wide, the first chart starts above PX from the
// top of the page, on the first screen.
//
// Exit status 0 when the page passes (or, with --expect-problem, when it fails in the way
// named), 1 when it does not, 2 when the browser cannot be driven at all.
import { readdirSync, readFileSync, writeFileSync, realpathSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { chartsDrawn, openBrowser, sleep } from './chromium.mjs';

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
const bands = args.includes('--bands');
const firstChartAbove = option('--first-chart-above');
if (!page) {
  console.error('usage: open_page.mjs PAGE.html [--charts N] [--screenshot PNG] [--time] ' +
                '[--expect-problem REGEX]');
  process.exit(2);
}
const pageUrl = pathToFileURL(realpathSync(page)).href;
const allowed = (url) => url.startsWith('data:') || url.startsWith('about:') || url === pageUrl;
const { call, evaluate, nextLoad, finish, problems, pid: browserPid } =
  await openBrowser({ allowed, tool: 'open_page' });

// Processor time of the browser's processes (its own process group), in milliseconds: a
// figure that a busy machine changes less than the time on the clock.
function browserCpuMs() {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === browserPid) ticks += Number(fields[11]) + Number(fields[12]);
    } catch {}  // a process that ended meanwhile
  }
  return ticks * 10;  // USER_HZ is 100 on Linux
}
const cpuBefore = timing ? browserCpuMs() : 0;
const started = performance.now();
const loaded = nextLoad();
await call('Page.navigate', { url: pageUrl });
await loaded;
// dygraphs draws as the page's script runs; the page lists its charts and those drawn.
const ready = await chartsDrawn(evaluate);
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

if (bands) {
  // Down the middle of each drive outage: how many pixels of the plot area (a quarter at
  // least, where the data is drawn over it) are tinted with
  // the band's colour, rgba(70, 70, 160, 0.2), on the chart's canvases (which hold it unblended).
  const shaded = await evaluate(`(() => {
    const data = JSON.parse(document.getElementById('report-data').textContent);
    const outages = data.driveOff || [];
    const out = { outages: outages.length, unshaded: [] };
    for (const g of window.reportCharts.timeCharts) {
      const id = g.maindiv_.id, area = g.getArea();
      for (const span of outages) {
        const x = Math.round(g.toDomXCoord((span[0] + span[1]) / 2));
        let best = 0;
        for (const canvas of g.maindiv_.querySelectorAll('canvas')) {
          const scale = canvas.width / canvas.clientWidth;
          if (!canvas.width || !isFinite(scale)) continue;
          const px = canvas.getContext('2d')
            .getImageData(Math.round(x * scale), Math.round(area.y * scale), 1,
                          Math.max(1, Math.round(area.h * scale))).data;
          let tinted = 0;
          for (let i = 0; i < px.length; i += 4) {
            const [r, gr, b, a] = [px[i], px[i + 1], px[i + 2], px[i + 3]];
            if (Math.abs(r - 70) < 8 && Math.abs(gr - 70) < 8 && Math.abs(b - 160) < 8 && Math.abs(a - 51) < 8) ++tinted;
          }
          best = Math.max(best, tinted / (px.length / 4));
        }
        if (best < 0.25) out.unshaded.push(id + " at " + new Date(span[0]).toISOString() + " (" + best.toFixed(2) + ")");
      }
    }
    return out;
  })()`);
  if (shaded.outages === 0) problems.push('the page carries no drive outage to shade');
  if (shaded.unshaded.length) problems.push(`drive outage not shaded: ${shaded.unshaded.join(', ')}`);
}
if (firstChartAbove !== undefined) {
  await call('Emulation.setDeviceMetricsOverride',
             { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  await sleep(300);
  const top = await evaluate(
    "document.querySelector('.chart').getBoundingClientRect().top + window.scrollY");
  if (!(top < Number(firstChartAbove))) {
    problems.push(`the first chart starts ${Math.round(top)} px down the page, not above ${firstChartAbove}`);
  }
}

// Late errors (a timer, a handler) still count.
await sleep(300);

if (screenshot) {
  const height = await evaluate('document.documentElement.scrollHeight');
  await call('Emulation.setDeviceMetricsOverride',
             { width: 1280, height, deviceScaleFactor: 1, mobile: false });
  await sleep(300);
  if (hover) {  // the pointer at 60 % across a chart, so that its legend shows values
    const at = await evaluate(`(() => {
      const r = document.getElementById(${JSON.stringify(hover)}).getBoundingClientRect();
      return { x: r.left + 0.6 * r.width, y: r.top + 0.5 * r.height };
    })()`);
    await call('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at.x, y: at.y });
    await sleep(300);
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

if (expectProblem) {
  const wanted = new RegExp(expectProblem);
  const seen = problems.some((p) => wanted.test(p));
  finish(seen ? 0 : 1, seen ? `open_page: failed as expected: ${problems.join('; ')}`
                            : `open_page: expected a problem matching ${expectProblem}, saw: ` +
                              (problems.join('; ') || 'none'));
} else {
  finish(problems.length ? 1 : 0, problems.length ? `open_page: ${problems.join('\n')}` : '');
}
