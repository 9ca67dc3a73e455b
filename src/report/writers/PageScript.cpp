/*
 * Holds the page's script and its style sheet as two constant texts. The script parses the JSON in
 * the element report-data, reshapes its rows and hands them to Dygraph, one chart per box id, with
 * the legend in the element named id plus "-legend". Dygraph and reloadSeconds must exist before
 * it runs, as it defines neither. The time charts share one range, kept: it is read from the
 * address before the first of them is built, since each takes it as its opening dateWindow. Later
 * a redraw of one chart passes its range to the others, with syncing set so that their own redraws
 * don't answer back.
 */
#include "PageScript.h"

namespace trevolo::report {

// Written as a raw string so that the page is one file the program writes whole; nothing of
// it is fetched when the page opens.
const std::string_view kPageScript = R"JS(
(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('report-data').textContent);
  // The test and the benchmark read how many charts there are and how many dygraphs drew.
  const state = { charts: [], drawn: [] };
  window.reportCharts = state;

  // Pauses and drive outages as shaded bands, the moments the clock went back as red lines.
  function bands(ctx, area, g, spans, colour) {
    ctx.fillStyle = colour;
    for (const span of spans) {
      const left = Math.max(area.x, g.toDomXCoord(span[0]));
      const right = Math.min(area.x + area.w, g.toDomXCoord(span[1]));
      if (right >= left) ctx.fillRect(left, area.y, Math.max(1, right - left), area.h);
    }
  }
  function marks(ctx, area, g) {
    ctx.save();
    bands(ctx, area, g, data.gaps, 'rgba(255, 165, 0, 0.28)');
    bands(ctx, area, g, data.driveOff, 'rgba(70, 70, 160, 0.2)');
    ctx.strokeStyle = 'rgba(200, 0, 0, 0.8)';
    ctx.setLineDash([4, 3]);
    for (const at of data.timeBack) {
      const x = g.toDomXCoord(at);
      if (x < area.x || x > area.x + area.w) continue;
      ctx.beginPath();
      ctx.moveTo(x, area.y);
      ctx.lineTo(x, area.y + area.h);
      ctx.stroke();
    }
    ctx.restore();
  }

  // The band from each point's least to its greatest value, one polygon per unbroken run.
  // dygraphs' own bar plotter fills a shape per pair of points, which a browser without a
  // graphics processor rasterises many times slower (seconds for a year's page). `alpha`:
  // how strongly it is filled; bands that overlap are filled lightly and not outlined.
  function bandOf(alpha, outlined) { return function (e) {
    const ctx = e.drawingContext;
    const area = e.plotArea;
    const y = function (f) { return area.h * f + area.y; };
    let run = [];
    const fill = function () {
      if (run.length === 1) {  // a lone point: its extremes as a bar, so a spike still shows
        ctx.fillRect(run[0].x - 1, run[0].top, 2, Math.max(1, run[0].bottom - run[0].top));
      } else if (run.length > 1) {
        ctx.beginPath();
        ctx.moveTo(run[0].x, run[0].top);
        for (let i = 1; i < run.length; ++i) ctx.lineTo(run[i].x, run[i].top);
        for (let i = run.length - 1; i >= 0; --i) ctx.lineTo(run[i].x, run[i].bottom);
        ctx.closePath();
        ctx.fill();
        if (outlined) ctx.stroke();
      }
      run = [];
    };
    ctx.save();
    ctx.fillStyle = e.color;
    ctx.strokeStyle = e.color;
    ctx.globalAlpha = alpha;
    ctx.lineWidth = 1;
    for (const p of e.points) {
      if (p.y === null || isNaN(p.y)) {
        fill();
        continue;
      }
      run.push({
        x: p.canvasx,
        top: y(isNaN(p.y_top) ? p.y : p.y_top),
        bottom: y(isNaN(p.y_bottom) ? p.y : p.y_bottom)
      });
    }
    fill();
    ctx.restore();
  }; }
  const band = bandOf(0.25, true);

  // A y-axis label of at most eight characters, so that it fits its room: a clock jump of
  // a century puts Foucault's line millions of degrees away.
  function axisNumber(v) {
    const a = Math.abs(v);
    if (a !== 0 && (a >= 1e6 || a < 1e-4)) return v.toExponential(1);
    return String(Number(v.toPrecision(a >= 1e5 ? 7 : 5)));
  }

  function hasValues(rows) {
    return rows.some(function (r) {
      return r.slice(1).some(function (v) { return v !== null; });
    });
  }

  function chart(id, rows, labels, options) {
    const box = document.getElementById(id);
    if (!hasValues(rows)) {
      box.className = 'chart empty';
      box.textContent = 'Nothing to draw: no interval holds these values.';
      return;
    }
    state.charts.push(id);
    const base = {
      labels: labels,
      legend: 'always',
      labelsDiv: document.getElementById(id + '-legend'),
      labelsSeparateLines: false,
      digitsAfterDecimal: 3,
      drawGapEdgePoints: true,
      // Room around the data, so that a point at an edge (a lone interval rate) shows whole.
      xRangePad: 8,
      yRangePad: 12,
      axes: { x: { axisLabelWidth: 90 },
              y: { axisLabelWidth: 84, axisLabelFormatter: axisNumber } },
      drawCallback: function (g, initial) {
        if (!initial) return onRedraw(g);
        state.drawn.push(id);
        // Milliseconds from the start of the page's navigation until its last chart is drawn.
        if (state.drawn.length === state.charts.length) state.drawnAt = performance.now();
      }
    };
    return new Dygraph(box, rows, Object.assign(base, options));
  }

  // The time range the user zoomed or panned to, shared by every time chart and kept in the
  // address's fragment ("#from=2026-03-01T02:00:00&to=..."), so that a reload or a copied
  // address shows the same stretch of time. A page that follows a station reloads itself:
  // the fragment is what carries the zoom across.
  const timeCharts = [];
  let kept = null;  // [from, to] in milliseconds, or null when the charts show everything
  let syncing = false;
  let fragmentDue = null;

  function stamp(ms) {
    return new Date(ms).toISOString().replace(/(\.000)?Z$/, '');
  }

  // A range from the fragment, or null for one that names none: a fragment written by hand
  // or cut short is no error, the page just opens unzoomed.
  function rangeOfFragment() {
    const found = /^#from=([0-9T:.-]{19,23})&to=([0-9T:.-]{19,23})$/.exec(location.hash);
    if (!found) return null;
    const shape = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,3})?$/;
    if (!shape.test(found[1]) || !shape.test(found[2])) return null;
    const from = Date.parse(found[1] + 'Z');
    const to = Date.parse(found[2] + 'Z');
    return isFinite(from) && isFinite(to) && from < to ? [from, to] : null;
  }

  function writeFragment() {
    clearTimeout(fragmentDue);
    fragmentDue = null;
    const hash = kept ? '#from=' + stamp(kept[0]) + '&to=' + stamp(kept[1]) : '';
    if (hash === location.hash) return;
    // Replaced, not pushed: zooming adds no step to the browser's Back.
    history.replaceState(history.state, '', location.pathname + location.search + hash);
  }

  // Every redraw of a time chart after its first: a zoom, a step of a pan, a double click's
  // reset. The other time charts follow it; the fragment is written once the pointer rests.
  function onRedraw(g) {
    if (syncing || timeCharts.indexOf(g) < 0) return;
    const range = g.isZoomed('x') ? g.xAxisRange().map(Math.round) : null;
    if (range === null ? kept === null : kept !== null && range[0] === kept[0] &&
                                         range[1] === kept[1]) return;
    kept = range;
    syncing = true;
    for (const other of timeCharts) {
      if (other !== g) other.updateOptions({ dateWindow: kept });
    }
    syncing = false;
    clearTimeout(fragmentDue);
    fragmentDue = setTimeout(writeFragment, 250);
  }

  function timeChart(id, rows, labels, options) {
    rows.forEach(function (r) { r[0] = new Date(r[0]); });
    const g = chart(id, rows, labels, Object.assign({
      customBars: true,
      plotter: [band, Dygraph.Plotters.linePlotter],
      // The station's clock as it stands: its stamps carry no zone to convert from.
      labelsUTC: true,
      xlabel: 'Station clock',
      underlayCallback: marks,
      dateWindow: kept
    }, options));
    if (g) timeCharts.push(g);
  }

  kept = rangeOfFragment();
  state.timeCharts = timeCharts;

  const law = data.expected !== null;
  // The angle less the line it should follow, so that a deviation of a percent shows.
  const angleLabels = {
    law: ['Time', "Angle less Foucault's line", "Foucault's law"],
    mean: ['Time', "Angle less the mean rate's line", 'Mean rate']
  };
  timeChart('chart-angle', data.angleLine ? data.angle : [],
    data.angleLine ? angleLabels[data.angleLine] : ['Time', 'Angle'],
    { ylabel: 'Angle less the line (°)', colors: ['#1f5fbf', '#c03030'] });
  // The whole record's mean rate as a level beside the intervals' rates; a rate drawn as a
  // point too, so that an interval with a rate between two without one still shows.
  const mean = data.meanRate;
  const rateRows = mean === null ? data.rate : data.rate.map(function (r) {
    return [r[0], r[1], [mean, mean, mean]].concat(r.slice(2));
  });
  const rateLabels = ['Time', 'Interval rate'].concat(mean === null ? [] : ['Mean rate'],
                                                      law ? ['Expected'] : []);
  timeChart('chart-rate', rateRows, rateLabels, {
    ylabel: 'Rate (°/h)',
    colors: ['#1f5fbf'].concat(mean === null ? [] : ['#2e8b57'], law ? ['#c03030'] : []),
    series: { 'Interval rate': { drawPoints: true, pointSize: 2.5 },
              'Mean rate': { strokePattern: [6, 3] } }
  });
  // The rates less the ellipse's share, with the whole record's corrected rate as a level.
  // No interval without its share: the levels alone are no chart.
  const anyCorrected = data.corrected.some(function (r) { return r[1] !== null; });
  const meanCorrected = data.meanCorrected;
  timeChart('chart-corrected', !anyCorrected ? [] : meanCorrected === null ? data.corrected :
    data.corrected.map(function (r) {
      return [r[0], r[1], [meanCorrected, meanCorrected, meanCorrected]].concat(r.slice(2));
    }),
    ['Time', 'Rate without the ellipse'].concat(meanCorrected === null ? [] : ['Mean without the ellipse'],
                                                law ? ["Foucault's law"] : []), {
    ylabel: 'Rate without the ellipse (°/h)',
    colors: ['#b5651d'].concat(meanCorrected === null ? [] : ['#2e8b57'], law ? ['#c03030'] : []),
    series: { 'Rate without the ellipse': { drawPoints: true, pointSize: 2.5 },
              'Mean without the ellipse': { strokePattern: [6, 3] } }
  });
  // Each amplitude row: [time, ellipse, centre, rim 1, rim 2].
  timeChart('chart-ellipse', data.amplitude.map(function (r) { return [r[0], r[1]]; }),
    ['Time', 'Ellipse short axis'], { ylabel: 'Ellipse short axis (mm)', colors: ['#7a3fb0'] });
  timeChart('chart-amplitude', data.amplitude.map(function (r) { return [r[0], r[2], r[3], r[4]]; }),
    ['Time', 'Centre', 'Rim 1', 'Rim 2'],
    { ylabel: 'Peak amplitude (sensor units, 0–255)', colors: ['#1f5fbf', '#2e8b57', '#d2691e'],
      plotter: [bandOf(0.08, false), Dygraph.Plotters.linePlotter] });
  timeChart('chart-drive', data.drive, ['Time', 'Drive pulse width'],
    { ylabel: 'Drive pulse width (0–70)', colors: ['#2e8b57'] });

  // Each row: [P, rate less direction terms, fitted line?, theory's line?].
  const ellipseLabels = ['Amplitude × short axis', 'Interval rate less direction terms'];
  if (data.ellipseLines[0]) ellipseLabels.push('Fitted slope');
  if (data.ellipseLines[1]) ellipseLabels.push("Airy's slope for the length");
  chart('chart-airy', data.ellipse, ellipseLabels, {
    xlabel: 'Amplitude × short axis (mm²)', ylabel: 'Rate less direction terms (°/h)',
    colors: ['#1f5fbf', '#c03030', '#2e8b57'],
    connectSeparatedPoints: true,
    series: {
      'Interval rate less direction terms': { strokeWidth: 0, drawPoints: true, pointSize: 2 },
      "Airy's slope for the length": { strokePattern: [6, 4] }
    }
  });

  // Foucault's rate as a level across the directions.
  const direction = data.direction.map(function (r) {
    return (data.hasFit ? r : [r[0], r[1]]).concat(law ? [data.expected] : []);
  });
  chart('chart-direction', direction,
    ['Direction', 'Interval rate'].concat(data.hasFit ? ['Fitted r(θ)'] : [],
                                          law ? ["Foucault's law"] : []),
    {
      xlabel: 'Direction of the plane (°)', ylabel: 'Rate (°/h)',
      dateWindow: [0, 180],
      colors: ['#1f5fbf'].concat(data.hasFit ? ['#7a3fb0'] : [], law ? ['#c03030'] : []),
      connectSeparatedPoints: true,
      series: { 'Interval rate': { strokeWidth: 0, drawPoints: true, pointSize: 2 } }
    });

  // A page written while its station is followed reads itself anew every so many seconds,
  // from a file or a web server alike; a reload keeps the address and so the zoom. It waits
  // while a button is held, so that a drag to zoom is not cut short.
  let buttons = 0;
  const held = function (e) { buttons = e.buttons; };
  document.addEventListener('mousedown', held, true);
  document.addEventListener('mouseup', held, true);
  function reload() {
    if (buttons) return setTimeout(reload, 500);
    writeFragment();
    location.reload();
  }
  if (reloadSeconds > 0) setTimeout(reload, reloadSeconds * 1000);
})();
)JS";

// The swatch colours repeat the rgba values that marks() paints with: pause for data.gaps, drive
// for data.driveOff, back for the dashed line at data.timeBack. A canvas takes no colours from
// these rules, so a change on one side needs the same change on the other, or the key no longer
// matches the chart. The script sets the class "chart empty" on a box without values; with two
// classes that rule outranks .chart, so the box shrinks from 320px to its one sentence. The
// legend's min-height keeps a line free while it has no text, so that the content below doesn't
// shift when values appear.
const std::string_view kPageStyle = R"CSS(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; margin: 1.5em 2em;
       color: #222; max-width: 1200px; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.15em; margin: 1.6em 0 0.3em; }
p.answer { font-size: 1.1em; margin: 0.4em 0; max-width: 60em; }
p.made { margin-top: 0; color: #555; word-break: break-all; }
p.span { margin: 0 0 0.3em; color: #333; }
details.logs { color: #555; font-size: 0.9em; }
details.logs p { word-break: break-all; margin: 0.2em 0; max-height: 12em; overflow-y: auto; }
table.figures { border-collapse: collapse; }
table.figures th { text-align: left; font-weight: normal; color: #555; padding: 2px 1.5em 2px 0; }
table.figures td { padding: 2px 0; font-variant-numeric: tabular-nums; }
table.list { border-collapse: collapse; font-size: 0.9em; }
table.list td, table.list th { padding: 1px 1em 1px 0; text-align: left; }
.chart { width: 100%; height: 320px; }
.chart.empty { height: auto; color: #777; font-style: italic; }
.legend { min-height: 1.4em; font-size: 0.85em; margin: 0.2em 0 0 4em; }
.note { font-size: 0.85em; color: #555; margin: 0.3em 0 0 4em; }
.swatch { display: inline-block; width: 1.2em; height: 0.8em; vertical-align: baseline; }
.swatch.pause { background: rgba(255, 165, 0, 0.28); }
.swatch.drive { background: rgba(70, 70, 160, 0.2); }
.swatch.back { border-left: 2px dashed rgba(200, 0, 0, 0.8); width: 0.4em; }
)CSS";

}  // namespace trevolo::report
