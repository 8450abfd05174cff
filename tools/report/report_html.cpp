#include "tools/report/report_html.h"

#include <cmath>
#include <cstdio>

#include "tools/report/report_fields.h"

namespace {

constexpr const char* STYLE =
    "body{font-family:'Liberation Sans',Arial,sans-serif;margin:24px;color:#202020;background:#fff;max-width:1400px}"
    "h1{font-size:1.6em}h2{font-size:1.25em;margin-top:1.8em;border-bottom:1px solid #ccc}h3{font-size:1.05em}"
    "table{border-collapse:collapse;margin:0.6em 0;max-width:100%}th,td{border:1px solid #c8c8c8;padding:3px 8px}"
    "th{background:#eef1f5;text-align:left;vertical-align:bottom}th.group{text-align:center}"
    "td{overflow-wrap:break-word}td:first-child{white-space:nowrap}table#provenance td{overflow-wrap:anywhere}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums;overflow-wrap:normal;"
    "white-space:nowrap}"
    "p.nm{color:#666;font-style:italic}.bad{color:#a00000}.mark{background:#fff1b8;font-weight:bold}"
    "p.lead{font-size:1.1em}nav{margin:0.4em 0 1em 0;color:#444}nav a{margin-right:0.8em}"
    "div.warn{background:#fff4d6;border:1px solid #d9a400;padding:6px 12px;margin:0.6em 0}tr.warn "
    "td{background:#fff4d6}"
    "figure{margin:0.8em 1em 0.8em 0;display:inline-block;vertical-align:top}figcaption{color:#444;font-size:0.9em}"
    "figure.thumb{width:320px}figure.thumb img{width:320px;height:auto}"
    "img{max-width:100%;border:1px solid #ddd}ul.problems{color:#a00000}"
    "ul.files{columns:3;list-style:none;padding:0}ul.files li{overflow-wrap:anywhere}";

// Decides the right alignment from the characters alone, so a lone "-" for a missing value lines
// up with the numbers, while a cell that holds a tag or an entity does not count as one.
bool IsNumeric(const std::string& html) {
    return !html.empty() && html.find_first_not_of("0123456789.-+e%x ") == std::string::npos;
}

}  // namespace

std::string ReportEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source characters, so the ampersand of an entity just written is not
    // escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ReportHref(const std::string& relativePath) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: the shift below indexes HEX, and a signed 0xC3 would give a
    // negative index. A space, 0x20, becomes %20.
    for (unsigned char c : relativePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string ReportCell(bool has, double value, int decimals) { return has ? ReportFormatNumber(value, decimals) : "-"; }

// The id and every cell go in unescaped, and a null id leaves the attribute out.
std::string ReportTableHtml(const ReportTable& table, const char* id) {
    std::string out = id ? std::string("<table id=\"") + id + "\">\n<tr>" : std::string("<table>\n<tr>");
    for (const std::string& h : table.head) out += "<th>" + h + "</th>";
    out += "</tr>\n";
    for (const std::vector<std::string>& row : table.rows) {
        out += "<tr>";
        for (const std::string& cell : row) out += (IsNumeric(cell) ? "<td class=\"n\">" : "<td>") + cell + "</td>";
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

std::string ReportJsonTable(const std::vector<std::pair<std::string, const ReportJson*>>& objects,
                            const char* labelHeading, const char* id) {
    return ReportFieldTable(REPORT_OTHER, objects, labelHeading, id);
}

std::string ReportNotMeasured(const char* what) {
    return std::string("<p class=\"nm\">") + ReportEscape(what) + ": not measured in this run.</p>\n";
}

std::string ReportPicture(const std::string& relativePath, const std::string& caption) {
    // Percent-encoding leaves no quote or ampersand in the address, so it goes into both
    // attributes without ReportEscape.
    const std::string href = ReportHref(relativePath);
    return "<figure><a href=\"" + href + "\"><img src=\"" + href + "\" alt=\"" + ReportEscape(caption) +
           "\"></a><figcaption>" + ReportEscape(caption) + "</figcaption></figure>\n";
}

std::string ReportThumbnail(const std::string& relativePath, const std::string& caption) {
    const std::string href = ReportHref(relativePath);
    return "<figure class=\"thumb\"><a href=\"" + href + "\"><img src=\"" + href + "\" alt=\"" + ReportEscape(caption) +
           "\"></a><figcaption>" + ReportEscape(caption) + "</figcaption></figure>\n";
}

std::string ReportPageStart(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + ReportEscape(title) +
           "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<h1>" + ReportEscape(title) + "</h1>\n";
}

std::string ReportPageEnd() { return "</body>\n</html>\n"; }
