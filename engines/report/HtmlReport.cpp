#include "HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "BoardPicture.h"
#include "FabPicture.h"
#include "units/NumberText.h"

namespace qm::report {

namespace {

const char* const kStyle = R"CSS(
body{font:14px/1.4 system-ui,sans-serif;margin:16px 24px;color:#222;background:#fff}
h1{font-size:22px;margin:0 0 8px}h2{font-size:17px;margin:24px 0 8px}
table{border-collapse:collapse}td,th{padding:3px 8px;text-align:left;vertical-align:top}
.summary th{font-weight:600;color:#555}.counts td,.counts th{border:1px solid #ddd}
.num{text-align:right;font-variant-numeric:tabular-nums}
.sev{display:inline-block;padding:0 6px;border-radius:3px;color:#fff;font-size:12px}
.s0 .sev,.sev.s0{background:#c62828}.s1 .sev,.sev.s1{background:#ef6c00}.s2 .sev,.sev.s2{background:#b59b00}
.s3 .sev,.sev.s3{background:#666}
.note{background:#fff4e0;border-left:4px solid #ef6c00;padding:6px 10px;margin:8px 0}
#filters{position:sticky;top:0;background:#fff;padding:8px 0;border-bottom:1px solid #ccc;z-index:2}
#filters label{margin-right:12px}
#hazards{width:100%;margin-top:4px}#hazards thead th{cursor:pointer;border-bottom:2px solid #999;user-select:none;
white-space:nowrap}#hazards thead th[data-dir=asc]::after{content:" \25B2"}#hazards thead th[data-dir=desc]::after{content:" \25BC"}
tr.grp td{background:#eef2f7;font-weight:600;border-top:1px solid #c9d3e0;cursor:pointer}
tbody.folded tr.h{display:none}tr.h td{border-bottom:1px solid #eee;white-space:nowrap}
tr.h td.c-items{white-space:normal;min-width:12em;max-width:24em;overflow-wrap:anywhere}tr.h.current td{background:#fff9c4}
button.fold{border:0;background:none;font-size:12px;width:18px;cursor:pointer}
tbody.folded button.fold::before{content:"\25B6"}tbody:not(.folded) button.fold::before{content:"\25BC"}
figure{margin:16px 0;border:1px solid #ccc;display:inline-block;vertical-align:top;max-width:100%}
figcaption{padding:4px 8px;background:#f4f4f4;font-weight:600}
figure svg{display:block;width:900px;max-width:100%;height:auto;background:#fafafa}
.board{opacity:.75}.frame{fill:none;stroke:#999;stroke-dasharray:2 2;vector-effect:non-scaling-stroke}
.mk{stroke:#000;stroke-width:1px;vector-effect:non-scaling-stroke;cursor:pointer}
.mk.s0{fill:#e53935}.mk.s1{fill:#fb8c00}.mk.s2{fill:#fdd835}.mk.s3{fill:#9e9e9e}
.mk.current{stroke:#00e5ff;stroke-width:3px}.mk.off{display:none}
)CSS";

const char* const kScript = R"JS(
(function(){
'use strict';
var table=document.getElementById('hazards');
if(!table)return;
var bodies=Array.prototype.slice.call(table.tBodies);
var rows=Array.prototype.slice.call(table.querySelectorAll('tr.h'));
var fSev=document.getElementById('f-sev'),fAn=document.getElementById('f-an'),fLayer=document.getElementById('f-layer'),
    fText=document.getElementById('f-text'),shown=document.getElementById('shown');
var sortKey=null,sortDir=1;
function key(r,k){
  switch(k){
    case 'n':return +r.dataset.n;case 'sev':return +r.dataset.sev;case 'an':return +r.dataset.an;
    case 'm':return r.dataset.m===''?Infinity:+r.dataset.m;case 'l':return r.dataset.l===''?Infinity:+r.dataset.l;
    default:return (r.querySelector('td.c-'+k)||{textContent:''}).textContent.toLowerCase();
  }
}
function cmp(a,b){
  var x=key(a,sortKey),y=key(b,sortKey);
  if(x<y)return -sortDir;if(x>y)return sortDir;return (+a.dataset.n)-(+b.dataset.n);
}
function sortBy(k,dir){
  sortKey=k;sortDir=dir;
  Array.prototype.forEach.call(table.tHead.rows[0].cells,function(c){
    if(c.dataset.k===k)c.dataset.dir=dir>0?'asc':'desc';else delete c.dataset.dir;});
  bodies.forEach(function(b){
    var hs=Array.prototype.slice.call(b.querySelectorAll('tr.h')).sort(cmp);
    hs.forEach(function(r){b.appendChild(r);});
  });
  bodies.sort(function(a,b){
    var ra=a.querySelector('tr.h'),rb=b.querySelector('tr.h');return cmp(ra,rb);});
  bodies.forEach(function(b){table.appendChild(b);});
}
function apply(){
  var sev=fSev.value,an=fAn.value,layer=fLayer.value,q=fText.value.trim().toLowerCase(),n=0;
  bodies.forEach(function(b){
    var m=0;
    b.querySelectorAll('tr.h').forEach(function(r){
      var ok=(sev===''||r.dataset.sev===sev)&&(an===''||r.dataset.an===an)&&(layer===''||r.dataset.layer===layer)&&
             (q===''||r.textContent.toLowerCase().indexOf(q)>=0);
      r.hidden=!ok;if(ok)m++;
      var mk=document.getElementById('m'+r.dataset.n);if(mk)mk.classList.toggle('off',!ok);
    });
    b.hidden=m===0;b.querySelector('.gc').textContent=m;n+=m;
  });
  shown.textContent=n+' of '+rows.length+' hazards shown';
}
function unfold(b,open){b.classList.toggle('folded',!open);b.querySelector('button.fold').setAttribute('aria-expanded',open);}
function select(n,scroll){
  document.querySelectorAll('.current').forEach(function(e){e.classList.remove('current');});
  var r=document.getElementById('h'+n);if(!r)return;
  unfold(r.parentNode,true);r.classList.add('current');
  var mk=document.getElementById('m'+n);if(mk)mk.classList.add('current');
  if(scroll)r.scrollIntoView({block:'center'});
}
table.tHead.addEventListener('click',function(e){
  var c=e.target.closest('th');if(!c)return;sortBy(c.dataset.k,sortKey===c.dataset.k?-sortDir:1);});
table.addEventListener('click',function(e){
  var g=e.target.closest('tr.grp');if(g){var b=g.parentNode;unfold(b,b.classList.contains('folded'));return;}
  var r=e.target.closest('tr.h');if(r)select(r.dataset.n,false);
});
document.querySelectorAll('.mk').forEach(function(m){
  m.addEventListener('click',function(){select(m.dataset.h,true);});});
[fSev,fAn,fLayer].forEach(function(s){s.addEventListener('change',apply);});
fText.addEventListener('input',apply);
document.getElementById('open-all').addEventListener('click',function(){bodies.forEach(function(b){unfold(b,true);});});
document.getElementById('fold-all').addEventListener('click',function(){bodies.forEach(function(b){unfold(b,false);});});
apply();
// ?test=sort:m:desc;sev:0;an:2;layer:top;q:GND;open;fold;select:5 runs those steps and lists the rows
// then shown, for scripted checks of the page in a browser.
var t=new URLSearchParams(location.search).get('test');
if(t!==null){
  t.split(';').forEach(function(step){
    var p=step.split(':');var what=p.shift(),v=p.join(':');
    if(what==='sort'){var d=v.split(':');sortBy(d[0],d[1]==='desc'?-1:1);}
    else if(what==='sev'){fSev.value=v;apply();}
    else if(what==='an'){fAn.value=v;apply();}
    else if(what==='layer'){fLayer.value=v;apply();}
    else if(what==='q'){fText.value=v;apply();}
    else if(what==='open'){bodies.forEach(function(b){unfold(b,true);});}
    else if(what==='fold'){bodies.forEach(function(b){unfold(b,false);});}
    else if(what==='select'){select(v,false);}
  });
  var out=document.createElement('pre');out.id='test-out';
  var order=Array.prototype.slice.call(table.querySelectorAll('tr.h')).filter(function(r){return !r.hidden;});
  var vis=order.filter(function(r){return r.offsetParent!==null;});
  out.textContent=JSON.stringify({rows:order.map(function(r){return +r.dataset.n;}),
    visible:vis.map(function(r){return +r.dataset.n;}),shown:shown.textContent,
    current:Array.prototype.map.call(document.querySelectorAll('.current'),function(e){return e.id;}),
    markersShown:document.querySelectorAll('.mk:not(.off)').length});
  document.body.appendChild(out);
}
})();
)JS";

std::string Esc(std::string_view s) {
    return EscapeXml(s);
}

std::string Num(double v) {
    return FormatC("%.4f", v);
}

// The place a hazard belongs to in the pictures: "L<n>", "top", "bottom" or "all".
std::string PlaceKey(const Hazard& h) {
    if (h.layer > 0) return "L" + std::to_string(h.layer);
    if (!h.side.empty()) return h.side;
    return "all";
}

std::string PlaceTitle(const Hazard& h) {
    if (h.layer > 0) return "Layer " + h.Where();
    if (h.side == "top") return "Top side";
    if (h.side == "bottom") return "Bottom side";
    return "All layers";
}

// The KiCad layers that draw a place.
std::vector<std::string> PlaceLayers(const Hazard& h, const BoardLayout& layout) {
    std::vector<std::string> out;
    if (h.layer > 0) {
        if (h.layer > static_cast<int>(layout.copper.size())) return out;
        out.push_back(layout.copper[h.layer - 1]);
    } else if (h.side == "top") {
        out = {"F.Cu", "F.SilkS"};
    } else if (h.side == "bottom") {
        out = {"B.Cu", "B.SilkS"};
    } else {
        out = layout.copper;
    }
    out.push_back("Edge.Cuts");
    return out;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SeverityCell(eSeverity s) {
    const int i = static_cast<int>(s);
    return "<span class=\"sev s" + std::to_string(i) + "\">" + SeverityWord(s) + "</span>";
}

std::string AnalysisLabel(int analysis, const std::string& name) {
    if (analysis <= 0) return name.empty() ? "(no analysis)" : name;
    return std::to_string(analysis) + " " + name;
}

void Summary(std::string& h, const HazardReport& r, const HtmlFacts& f) {
    auto row = [&h](const char* label, const std::string& value) {
        if (!value.empty()) h += "<tr><th>" + std::string(label) + "</th><td>" + Esc(value) + "</td></tr>\n";
    };
    h += "<table class=\"summary\">\n";
    row("Board", r.board.empty() ? r.job : r.board);
    row("Scheme", f.scheme);
    row("Settings", r.settingsFile);
    row("Engine", r.engine);
    row("KiCad", r.kicad ? r.kicad->version : std::string());
    row("Run ended", f.ended);
    if (r.engineSeconds) row("Run time", FormatC("%.1f s", *r.engineSeconds));
    row("Units", r.UnitSuffix());
    row("Report", f.reportFile);
    std::string status = r.status;
    if (r.status == "failed" && !r.reason.empty()) status += ": " + r.reason;
    row("Status", status);
    h += "</table>\n";
}

void Counts(std::string& h, const HazardReport& r) {
    const SeverityCounts total = CountBySeverity(r.hazards);
    // The engine's own counts where it gives them (they hold when its list
    // is cut short), else those of the list.
    std::map<int, std::pair<std::string, SeverityCounts>> byAnalysis;
    if (!r.counts.empty()) {
        for (const AnalysisCount& c : r.counts) {
            auto& e = byAnalysis[c.analysis];
            e.first = c.name;
            for (int s = 0; s < 3; ++s) e.second.n[s] += c.n[s];
        }
    } else {
        for (const Hazard& z : r.hazards) {
            auto& e = byAnalysis[z.analysis];
            if (e.first.empty()) e.first = z.analysisName;
            ++e.second.n[static_cast<int>(z.severity)];
        }
    }
    SeverityCounts all;
    for (const auto& [a, e] : byAnalysis)
        for (int s = 0; s < kSeverityCount; ++s) all.n[s] += e.second.n[s];
    h += "<h2>Counts</h2>\n<table class=\"counts\"><tr><th>Analysis</th>";
    for (int s = 0; s < kSeverityCount; ++s)
        if (s < kSeverityCount - 1 || total.n[s])
            h += std::string("<th>") + SeverityTitle(eSeverity(s)) + "</th>";
    h += "<th>All</th></tr>\n";
    auto line = [&](const std::string& label, const SeverityCounts& c) {
        long long all = 0;
        h += "<tr><td>" + Esc(label) + "</td>";
        for (int s = 0; s < kSeverityCount; ++s) {
            all += c.n[s];
            if (s < kSeverityCount - 1 || total.n[s])
                h += "<td class=\"num\">" + std::to_string(c.n[s]) + "</td>";
        }
        h += "<td class=\"num\">" + std::to_string(all) + "</td></tr>\n";
    };
    for (const auto& [a, e] : byAnalysis) line(AnalysisLabel(a, e.first), e.second);
    line("All analyses", all);
    h += "</table>\n";
    if (!r.checked.empty()) {
        h += "<p>Checked: ";
        for (size_t i = 0; i < r.checked.size(); ++i)
            h += (i ? ", " : "") + Esc(AnalysisLabel(r.checked[i].analysis, r.checked[i].name));
        h += ".</p>\n";
    }
    if (!r.notChecked.empty()) {
        h += "<p>Not checked (never counted as passed):</p>\n<ul>\n";
        for (const AnalysisNote& n : r.notChecked) {
            std::string rules;
            for (const std::string& k : n.rules) rules += (rules.empty() ? "" : ", ") + k;
            h += "<li>" + Esc(AnalysisLabel(n.analysis, n.name)) +
                 (rules.empty() ? "" : " (" + Esc(rules) + ")") +
                 (n.reason.empty() ? "" : ": " + Esc(n.reason)) + "</li>\n";
        }
        h += "</ul>\n";
    }
}

void Options(std::string& h, const char* id, const char* label,
             const std::vector<std::pair<std::string, std::string>>& v) {
    h += "<label>" + std::string(label) + " <select id=\"" + id + "\"><option value=\"\">all</option>";
    for (const auto& [value, text] : v)
        h += "<option value=\"" + Esc(value) + "\">" + Esc(text) + "</option>";
    h += "</select></label>\n";
}

void Filters(std::string& h, const HazardReport& r) {
    std::set<int> sev, an;
    std::map<int, std::string> anNames;
    std::vector<std::string> layers;
    for (const Hazard& z : r.hazards) {
        sev.insert(static_cast<int>(z.severity));
        an.insert(z.analysis);
        if (anNames[z.analysis].empty()) anNames[z.analysis] = z.analysisName;
        if (std::find(layers.begin(), layers.end(), z.Where()) == layers.end()) layers.push_back(z.Where());
    }
    std::vector<std::pair<std::string, std::string>> v;
    for (int s : sev) v.emplace_back(std::to_string(s), SeverityWord(static_cast<eSeverity>(s)));
    h += "<div id=\"filters\">\n";
    Options(h, "f-sev", "Severity", v);
    v.clear();
    for (int a : an) v.emplace_back(std::to_string(a), AnalysisLabel(a, anNames[a]));
    Options(h, "f-an", "Analysis", v);
    v.clear();
    for (const std::string& l : layers) v.emplace_back(l, l);
    Options(h, "f-layer", "Layer", v);
    h += "<label>Search <input id=\"f-text\" type=\"search\" placeholder=\"net, component, "
         "rule...\"></label>\n"
         "<button id=\"open-all\" type=\"button\">Open all</button> <button id=\"fold-all\" "
         "type=\"button\">Fold "
         "all</button> <span id=\"shown\"></span>\n</div>\n";
}

void Table(std::string& h, const HazardReport& r, const std::vector<ReportPicture>& pictures) {
    std::vector<bool> marked(r.hazards.size(), false);
    for (const ReportPicture& p : pictures)
        for (int i : p.marks) marked[i] = true;
    const std::string units = r.UnitSuffix();
    const std::string unitNote = units.empty() ? std::string() : " (" + units + ")";
    h += "<table id=\"hazards\"><thead><tr><th data-k=\"n\">#</th><th data-k=\"sev\">Severity</th>"
         "<th data-k=\"an\">Analysis</th><th data-k=\"rule\">Rule</th><th data-k=\"layer\">Layer or side</th>"
         "<th data-k=\"m\">Measured" +
         unitNote + "</th><th data-k=\"l\">Limit" + unitNote +
         "</th><th data-k=\"items\">Items</th><th data-k=\"place\">Place (mm)</th></tr></thead>\n";
    const std::vector<RuleGroup> groups = GroupByRule(r.hazards);
    for (size_t g = 0; g < groups.size(); ++g) {
        const RuleGroup& grp = groups[g];
        const bool fold = grp.hazards.size() > 10;
        h += std::string("<tbody") + (fold ? " class=\"folded\"" : "") + ">\n";
        SeverityCounts c;
        for (int i : grp.hazards) ++c.n[static_cast<int>(r.hazards[i].severity)];
        std::string bySeverity;
        for (int s = 0; s < kSeverityCount; ++s)
            if (c.n[s])
                bySeverity += (bySeverity.empty() ? "" : ", ") + std::to_string(c.n[s]) + " " +
                              SeverityWord(static_cast<eSeverity>(s));
        h += "<tr class=\"grp\"><td colspan=\"9\"><button class=\"fold\" type=\"button\" aria-expanded=\"" +
             std::string(fold ? "false" : "true") + "\"></button>" +
             Esc(AnalysisLabel(grp.analysis, grp.analysisName)) + " &middot; " + Esc(grp.keyword) +
             ": <span class=\"gc\">" + std::to_string(grp.hazards.size()) + "</span> of " +
             std::to_string(grp.hazards.size()) + " (" + bySeverity + ")</td></tr>\n";
        for (int i : grp.hazards) {
            const Hazard& z = r.hazards[i];
            const int n = i + 1;
            const std::string place =
                z.Place() ? FormatC("%.3f, %.3f", z.Place()->x, z.Place()->y) : std::string();
            h += "<tr class=\"h s" + std::to_string(static_cast<int>(z.severity)) + "\" id=\"h" +
                 std::to_string(n) + "\" data-n=\"" + std::to_string(n) + "\" data-sev=\"" +
                 std::to_string(static_cast<int>(z.severity)) + "\" data-an=\"" + std::to_string(z.analysis) +
                 "\" data-layer=\"" + Esc(z.Where()) + "\" data-m=\"" + ValueText(z.measured) +
                 "\" data-l=\"" + ValueText(z.limit) + "\">";
            h += "<td class=\"num\">" + std::to_string(n) + "</td><td>" + SeverityCell(z.severity) +
                 "</td><td class=\"c-an\">" + Esc(AnalysisLabel(z.analysis, z.analysisName)) +
                 "</td><td class=\"c-rule\">" + Esc(z.keyword) + "</td><td class=\"c-layer\">" +
                 Esc(z.Where()) + "</td><td class=\"num\">" + ValueText(z.measured) +
                 "</td><td class=\"num\">" + ValueText(z.limit) + "</td><td class=\"c-items\">" +
                 Esc(z.ItemsText()) + "</td><td class=\"c-place\">";
            if (!place.empty())
                h += marked[i] ? "<a href=\"#m" + std::to_string(n) + "\">" + place + "</a>" : place;
            h += "</td></tr>\n";
        }
        h += "</tbody>\n";
    }
    h += "</table>\n";
}

void Pictures(std::string& h, const HazardReport& r, const std::vector<ReportPicture>& pictures) {
    if (pictures.empty()) return;
    h += "<h2>Pictures</h2>\n";
    for (size_t k = 0; k < pictures.size(); ++k) {
        const ReportPicture& p = pictures[k];
        // Places in the Gerber frame (Y up) are drawn in the picture's frame
        // (Y down) with Y negated, as the files and gerbv show the board: a
        // job made from fabrication data has its picture and view so turned
        // already (`yUp`); a native report that does not say its places are
        // in the board's frame (an older one, even of a KiCad board) has its
        // view and places turned here, onto KiCad's drawing.
        const bool turn = !p.yUp && r.native && r.native->frame != "board";
        const BoxMm v = turn ? PictureFrame(p.view) : p.view;
        // Markers of a size the eye finds on a whole board: 0.4 % of its diagonal.
        const double radius = std::max(0.05, 0.004 * std::hypot(v.Width(), v.Height()));
        h += "<figure id=\"p" + std::to_string(k + 1) + "\"><figcaption>" + Esc(p.title) + ": " +
             std::to_string(p.marks.size()) + " hazards" + (p.drawing.empty() ? " (no board drawing)" : "") +
             "</figcaption>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + Num(v.minX) + " " +
             Num(v.minY) + " " + Num(v.Width()) + " " + Num(v.Height()) + "\">\n";
        if (!p.drawing.empty()) h += "<g class=\"board\">" + p.drawing + "</g>\n";
        h += "<rect class=\"frame\" x=\"" + Num(v.minX) + "\" y=\"" + Num(v.minY) + "\" width=\"" +
             Num(v.Width()) + "\" height=\"" + Num(v.Height()) + "\"/>\n<g class=\"marks\">\n";
        for (int i : p.marks) {
            const Hazard& z = r.hazards[i];
            const PointMm at = p.yUp || turn ? PictureFrame(*z.Place()) : *z.Place();
            const int n = i + 1;
            h += "<circle id=\"m" + std::to_string(n) + "\" data-h=\"" + std::to_string(n) +
                 "\" class=\"mk s" + std::to_string(static_cast<int>(z.severity)) + "\" cx=\"" + Num(at.x) +
                 "\" cy=\"" + Num(at.y) + "\" r=\"" + Num(radius) + "\"><title>" + std::to_string(n) + " " +
                 SeverityWord(z.severity) + " " + Esc(z.keyword) + "</title></circle>\n";
        }
        h += "</g></svg></figure>\n";
    }
}

}  // namespace

namespace {

// The fab-data layers that draw a place: the copper layer of a layer's
// hazards, a side's copper and legend, every copper layer for the rest;
// then the outline and the holes.
bool DrawsPlace(const FabPictureLayer& l, const Hazard& h) {
    if (l.function == "Profile" || l.function == "Holes") return true;
    if (h.layer > 0) return l.copperIndex == h.layer;
    if (h.side == "top" || h.side == "bottom") {
        const std::string side = h.side == "top" ? "Top" : "Bot";
        return l.side == side && (l.function == "Copper" || l.function == "Legend");
    }
    return l.function == "Copper";
}

std::vector<ReportPicture> MakeFabPictures(const HazardReport& report, const std::string& job,
                                           std::vector<std::string>& notes) {
    FabPicture fab;
    std::string error;
    const bool drawn = DrawFabJob(job, "#fafafa", fab, error, notes);
    if (!drawn) notes.push_back("The board is not drawn: " + error);
    std::vector<ReportPicture> pictures;
    std::vector<const Hazard*> first;  // the first hazard of each picture
    std::map<std::string, size_t> byKey;
    for (size_t i = 0; i < report.hazards.size(); ++i) {
        const Hazard& h = report.hazards[i];
        const std::optional<PointMm> at = h.Place();
        if (!at) continue;
        const PointMm p = PictureFrame(*at);
        auto [it, added] = byKey.try_emplace(PlaceKey(h), pictures.size());
        if (added) {
            pictures.push_back({PlaceTitle(h), std::string(), {}, BoxMm{p.x, p.y, p.x, p.y}, true});
            first.push_back(&h);
        }
        ReportPicture& picture = pictures[it->second];
        picture.marks.push_back(static_cast<int>(i));
        picture.view.Add(p);
        if (h.box) picture.view.Add(PictureFrame(*h.box));
    }
    for (size_t k = 0; k < pictures.size(); ++k) {
        ReportPicture& p = pictures[k];
        std::string content;
        for (const FabPictureLayer& l : fab.layers)
            if (DrawsPlace(l, *first[k])) content += l.content;
        if (!content.empty()) p.drawing = SafeSvgContent(FabSvgDocument(content, p.view));
        if (fab.outline) p.view.Add(*fab.outline);
        const double pad = std::max(1.0, 0.04 * std::max(p.view.Width(), p.view.Height()));
        p.view = BoxMm{p.view.minX - pad, p.view.minY - pad, p.view.maxX + pad, p.view.maxY + pad};
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const ReportPicture& a, const ReportPicture& b) { return a.title < b.title; });
    return pictures;
}

}  // namespace

std::vector<ReportPicture> MakeReportPictures(const HazardReport& report, const std::string& board,
                                              const std::string& scratch, std::vector<std::string>& notes) {
    if (IsFabJobPath(board)) return MakeFabPictures(report, board, notes);
    struct Place {
        ReportPicture picture;
        std::vector<std::string> layers;  // KiCad's layers that draw it
    };
    std::vector<Place> places;
    std::map<std::string, size_t> byKey;
    BoardLayout layout;
    std::string error;
    const bool haveBoard = !board.empty() && ReadBoardLayout(board, layout, error);
    if (!board.empty() && !haveBoard) notes.push_back("The board is not drawn: " + error);
    for (size_t i = 0; i < report.hazards.size(); ++i) {
        const Hazard& h = report.hazards[i];
        const std::optional<PointMm> at = h.Place();
        if (!at) continue;
        auto [it, added] = byKey.try_emplace(PlaceKey(h), places.size());
        if (added)
            places.push_back({{PlaceTitle(h), std::string(), {}, BoxMm{at->x, at->y, at->x, at->y}},
                              haveBoard ? PlaceLayers(h, layout) : std::vector<std::string>()});
        ReportPicture& p = places[it->second].picture;
        p.marks.push_back(static_cast<int>(i));
        p.view.Add(*at);
        if (h.box) p.view.Add(*h.box);
    }
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.picture.title < b.picture.title; });
    // The board's drawings, all at once.
    const std::string cli = haveBoard ? FindKicadCli() : std::string();
    if (haveBoard && cli.empty())
        notes.push_back(
            "The board is not drawn: kicad-cli was not found (install KiCad, or set QM_KICAD_CLI).");
    std::vector<SvgExport> exports;
    std::vector<size_t> of;
    for (size_t k = 0; k < places.size() && !cli.empty(); ++k) {
        if (places[k].layers.empty()) continue;
        exports.push_back(
            {places[k].layers, scratch + "/picture-" + std::to_string(k + 1) + ".svg", false, {}});
        of.push_back(k);
    }
    if (!exports.empty()) ExportBoardSvgs(cli, board, exports);
    std::vector<ReportPicture> pictures;
    for (size_t e = 0; e < exports.size(); ++e) {
        ReportPicture& p = places[of[e]].picture;
        if (exports[e].ok)
            p.drawing = SafeSvgContent(ReadWhole(exports[e].output));
        else
            notes.push_back("The board is not drawn for " + p.title + ": " + exports[e].error);
    }
    for (Place& place : places) {
        ReportPicture& p = place.picture;
        if (haveBoard && layout.outline) p.view.Add(*layout.outline);
        const double pad = std::max(1.0, 0.04 * std::max(p.view.Width(), p.view.Height()));
        p.view = BoxMm{p.view.minX - pad, p.view.minY - pad, p.view.maxX + pad, p.view.maxY + pad};
        pictures.push_back(std::move(p));
    }
    return pictures;
}

std::string FormatHtmlReport(const HazardReport& r, const HtmlFacts& f,
                             const std::vector<ReportPicture>& pictures) {
    std::string h;
    h.reserve(4096 + r.hazards.size() * 600);
    const std::string board = r.board.empty() ? r.job : r.board;
    h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
         "'unsafe-inline'; "
         "script-src 'unsafe-inline'; img-src data:\">\n<title>Hazards: " +
         Esc(board) + "</title>\n<style>" + kStyle + "</style></head>\n<body>\n<h1>Hazards</h1>\n";
    Summary(h, r, f);
    if (r.Incomplete())
        h += "<p class=\"note\">" + Esc(r.IncompleteText()) + " The table is not complete.</p>\n";
    for (const std::string& n : r.notes) h += "<p class=\"note\">" + Esc(n) + "</p>\n";
    for (const std::string& n : f.notes) h += "<p class=\"note\">" + Esc(n) + "</p>\n";
    Counts(h, r);
    h += "<h2>Hazards</h2>\n";
    if (r.hazards.empty()) {
        h += "<p>No hazards listed.</p>\n";
    } else {
        Filters(h, r);
        Table(h, r, pictures);
    }
    Pictures(h, r, pictures);
    h += "<script>" + std::string(kScript) + "</script>\n</body></html>\n";
    return h;
}

}  // namespace qm::report
