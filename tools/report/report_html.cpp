/*
 * Turns text, numbers, paths and JSON members into pieces of HTML that the page code joins as
 * strings. Escaping happens once, where plain text enters: ReportEscape for text, ReportHref for
 * addresses, while ReportTableHtml takes its heads and cells as finished HTML. ReportJsonTable
 * escapes names and values on the way and hands the result to ReportTableHtml; its empty return
 * lets a caller print ReportNotMeasured instead. ReportPageStart opens the page that ReportPageEnd
 * must close.
 */
#include "tools/report/report_html.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* STYLE =
    "body{font-family:'Liberation Sans',Arial,sans-serif;margin:24px;color:#202020;background:#fff;max-width:1400px}"
    "h1{font-size:1.6em}h2{font-size:1.25em;margin-top:1.8em;border-bottom:1px solid #ccc}"
    "table{border-collapse:collapse;margin:0.6em 0}th,td{border:1px solid #c8c8c8;padding:3px 8px}"
    "th{background:#eef1f5;text-align:left}td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "p.nm{color:#666;font-style:italic}.bad{color:#a00000}.mark{background:#fff1b8;font-weight:bold}"
    "figure{margin:0.8em 0;display:inline-block;vertical-align:top}figcaption{color:#444;font-size:0.9em}"
    "img{max-width:100%;border:1px solid #ddd}ul.problems{color:#a00000}";

// Decides the right alignment from the characters alone, so a lone "-" for a missing value lines
// up with the numbers, while a cell that holds a tag or an entity does not count as one.
bool IsNumeric(const std::string& html) {
    return !html.empty() && html.find_first_not_of("0123456789.-+e%x ") == std::string::npos;
}

std::string JsonCell(const ReportJson& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return "-";
        char buf[64];
        // A whole number below 1e15 is exact in a double and prints in full: 1700000000000 stays
        // so, where %.6g would give 1.7e+12.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            std::snprintf(buf, sizeof buf, "%.0f", d);  // counts and times in ms, whole
        else
            std::snprintf(buf, sizeof buf, "%.6g", d);
        return buf;
    }
    if (v.is_string()) return ReportEscape(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
    return "-";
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

std::string ReportCell(bool has, double value, int decimals) {
    if (!has || !std::isfinite(value)) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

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
    std::vector<std::string> keys;
    for (const auto& o : objects) {
        if (!o.second || !o.second->is_object()) continue;
        for (auto it = o.second->begin(); it != o.second->end(); ++it) {
            if (it->is_object() || it->is_array()) continue;
            bool known = false;
            // A linear search keeps the columns in order of first appearance: {a, b} and then {b,
            // c} give a, b, c, and the first row shows "-" under c.
            for (const std::string& k : keys) known = known || k == it.key();
            if (!known) keys.push_back(it.key());
        }
    }
    if (keys.empty()) return "";
    ReportTable table;
    table.head.push_back(ReportEscape(labelHeading));
    for (const std::string& k : keys) table.head.push_back(ReportEscape(k));
    for (const auto& o : objects) {
        if (!o.second || !o.second->is_object()) continue;
        std::vector<std::string> row{ReportEscape(o.first)};
        for (const std::string& k : keys) {
            const auto it = o.second->find(k);
            row.push_back(it == o.second->end() ? "-" : JsonCell(*it));
        }
        table.rows.push_back(std::move(row));
    }
    return ReportTableHtml(table, id);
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

std::string ReportPageStart(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + ReportEscape(title) +
           "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n<h1>" + ReportEscape(title) + "</h1>\n";
}

std::string ReportPageEnd() { return "</body>\n</html>\n"; }
