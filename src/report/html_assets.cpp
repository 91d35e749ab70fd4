/*
 * Holds the stylesheet and the script of an HTML report as two constant raw strings. Both depend
 * on the same markup: the row classes "p", "f" and "s", the "rows" container, and the "hidden"
 * attribute, which the script sets and the style enforces. A class, an id or the order of a row's
 * cells can therefore change only together with the style, the script and the markup that uses
 * them. Each text begins and ends with a line break inside its delimiters, so a hash taken over
 * the string covers those bytes too.
 */
#include "report/html_assets.h"

namespace report {

// The heading and the test rows share one five-column grid template, which keeps them aligned.
// Cells are styled by position, the third coloured by the row's class and the fifth aligned right,
// so adding or moving a column means changing the template and the nth-child numbers together. In
// the times table, n+2 combined with -n+4 selects columns 2 to 4. The [hidden] rule needs
// !important because the grid and flex display rules would otherwise keep hidden rows and the
// filter bar visible. content-visibility lets the browser skip rendering rows that are off screen,
// with 14000px standing in as their height until they are first rendered.
const std::string_view kReportStyle = R"css(
:root{--pass:#1a7f37;--fail:#cf222e;--skip:#9a6700;--line:#d0d7de;--muted:#57606a;--del:#ffebe9;--add:#dafbe1;--gap:#f6f8fa}
*{box-sizing:border-box}
body{margin:0 auto;max-width:1400px;padding:1rem 1.5rem 3rem;font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#1f2328;background:#fff}
h1{font-size:1.5rem;margin:.2rem 0 .6rem}
h2{font-size:1.15rem;margin:1.6rem 0 .6rem;border-bottom:1px solid var(--line);padding-bottom:.3rem}
h3{font-size:.95rem;margin:1rem 0 .3rem}
dl.run{display:grid;grid-template-columns:max-content 1fr;gap:.15rem 1rem;margin:0 0 .8rem}
dl.run dt{color:var(--muted)}
dl.run dd{margin:0;overflow-wrap:anywhere}
.totals{font-size:1.1rem;margin:.4rem 0}
.totals .passed,.rows .p>span:nth-child(3){color:var(--pass)}
.totals .failed,.rows .f>span:nth-child(3),summary .verdict{color:var(--fail)}
.totals .notrun,.rows .s>span:nth-child(3){color:var(--skip)}
svg.bar{display:block;width:100%;height:12px;border-radius:3px;background:var(--line)}
svg.bar .passed{fill:var(--pass)}
svg.bar .failed{fill:var(--fail)}
svg.bar .notrun{fill:var(--skip)}
.interrupted{border-left:4px solid var(--skip);padding:.3rem .7rem;background:#fff8c5}
details.failure{border:1px solid var(--line);border-left:4px solid var(--fail);border-radius:4px;margin:.5rem 0;padding:.3rem .7rem}
details.failure[open]{padding-bottom:.8rem}
summary{cursor:pointer;overflow-wrap:anywhere}
summary .id{font-weight:600}
summary .command,summary .time,.note{color:var(--muted)}
.files a{margin-right:1rem}
pre{margin:0;padding:.5rem .7rem;background:var(--gap);border:1px solid var(--line);border-radius:4px;overflow:auto;max-height:32rem;font:12px/1.4 ui-monospace,SFMono-Regular,Consolas,"Liberation Mono",monospace;white-space:pre-wrap;overflow-wrap:anywhere}
table{border-collapse:collapse}
table.diff{width:100%;table-layout:fixed;font:12px/1.4 ui-monospace,SFMono-Regular,Consolas,"Liberation Mono",monospace}
table.diff th{text-align:left;font-weight:600;padding:.2rem .4rem;background:var(--gap);border:1px solid var(--line);overflow-wrap:anywhere}
table.diff td{padding:0 .4rem;vertical-align:top;white-space:pre-wrap;overflow-wrap:anywhere;border-left:1px solid var(--line);border-right:1px solid var(--line)}
table.diff col.n{width:4.5em}
table.diff td.n{color:var(--muted);text-align:right;user-select:none}
table.diff tr.changed td.del{background:var(--del)}
table.diff tr.changed td.add{background:var(--add)}
table.diff tr.changed td.n.del::before{content:"- ";color:var(--fail)}
table.diff tr.changed td.n.add::before{content:"+ ";color:var(--pass)}
table.diff tr.changed td.del mark{background:#ffc0c0;color:inherit}
table.diff tr.changed td.add mark{background:#8ef0a8;color:inherit}
table.diff tr.decoded td{background:#fff8c5;border:1px solid var(--line)}
table.diff tr.gap td{background:var(--gap);color:var(--muted);text-align:center;border:1px solid var(--line)}
.filter{display:flex;flex-wrap:wrap;gap:.4rem 1rem;align-items:center;margin:.4rem 0 .8rem}
.filter input[type=search]{flex:1 1 20rem;padding:.3rem .5rem;font:inherit;border:1px solid var(--line);border-radius:4px}
[hidden]{display:none!important}
.tests .rows{content-visibility:auto;contain-intrinsic-size:auto 14000px}
.tests .head,.tests .rows>div{display:grid;grid-template-columns:minmax(7rem,2fr) minmax(5rem,1fr) minmax(7rem,1.3fr) 4fr 5.5rem;gap:0 .8rem;padding:.2rem 0;border-bottom:1px solid #eaeef2}
.tests .head{font-weight:600;border-bottom:2px solid var(--line);position:sticky;top:0;background:#fff}
.tests span{overflow-wrap:anywhere}
.tests span:nth-child(5){text-align:right;white-space:nowrap}
.tests .d{display:block;color:var(--muted);font-size:.9em}
p.description{margin:.3rem 0;font-style:italic}
table.times th,table.times td{text-align:left;padding:.2rem .8rem .2rem 0;border-bottom:1px solid #eaeef2}
table.times td:nth-child(n+2):nth-child(-n+4){text-align:right;font-variant-numeric:tabular-nums}
footer{margin-top:2rem;color:var(--muted);font-size:.85rem}
)css";

// Runs as soon as it is parsed, so it must come after the elements it looks up; where the filter
// and table exist, filter-text and filter-count must too. The filter bar is revealed only here.
// Row texts are lowercased at the first non-empty search and then reused, so rows must not change
// later. The typed text is matched as one substring: "foo bar" does not find "bar foo". A row's
// whole class attribute selects its checkbox, and a kind without a checkbox stays shown. Failures
// are searched by their summary alone. Above 5000 rows, filtering waits for a 250 ms pause in
// typing.
const std::string_view kReportScript = R"js(
(function () {
  'use strict';
  var box = document.getElementById('filter');
  var table = document.getElementById('test-table');
  if (!box || !table) return;
  var text = document.getElementById('filter-text');
  var boxes = {p: document.getElementById('show-passed'), f: document.getElementById('show-failed'),
               s: document.getElementById('show-notrun')};
  var count = document.getElementById('filter-count');
  var rows = table.querySelectorAll('.rows > div');
  var failures = document.querySelectorAll('#failures details');
  var rowTexts = null;
  var failureTexts = null;
  var timer = 0;
  function shownKind(kind) { var b = boxes[kind]; return !b || b.checked; }
  function texts(list, pick) {
    var out = new Array(list.length);
    for (var i = 0; i < list.length; i++) out[i] = pick(list[i]).textContent.toLowerCase();
    return out;
  }
  function apply() {
    var words = text.value.toLowerCase();
    if (words && !rowTexts) {
      rowTexts = texts(rows, function (r) { return r; });
      failureTexts = texts(failures, function (d) { return d.querySelector('summary'); });
    }
    var shown = 0;
    for (var i = 0; i < rows.length; i++) {
      var visible = shownKind(rows[i].className) && (!words || rowTexts[i].indexOf(words) !== -1);
      if (rows[i].hidden === visible) rows[i].hidden = !visible;
      if (visible) shown++;
    }
    for (var j = 0; j < failures.length; j++) {
      failures[j].hidden = !(shownKind('f') && (!words || failureTexts[j].indexOf(words) !== -1));
    }
    count.textContent = shown + ' of ' + rows.length + ' tests shown';
  }
  text.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(apply, rows.length > 5000 ? 250 : 0);
  });
  for (var kind in boxes) if (boxes[kind]) boxes[kind].addEventListener('change', apply);
  box.hidden = false;
  apply();
})();
)js";

}  // namespace report
