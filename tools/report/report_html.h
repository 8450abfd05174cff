// The pieces of the report pages: escaped text, links, number cells, tables, pictures, and
// the page frame with its style sheet. A page needs neither network nor script: the style is inline and every
// picture is a file beside the page, linked by a relative address.
//
// Contract:
//  - ReportEscape makes text safe inside an element or a quoted attribute.
//  - ReportHref turns a relative path into an address: each segment percent-encoded, the
//    slashes kept.
//  - ReportCell: a number with `decimals` places (ReportFormatNumber), or "-" when missing or
//    not finite.
//  - ReportPicture: a picture at its size (at most the page's width) with its caption, linked
//    to itself; ReportThumbnail the same, 320 pixels wide, to stand beside others.
//  - ReportJsonTable: one row per labelled JSON object (the label first), one column per
//    member any of them holds, headed by its name in words (ReportFieldTable of no known
//    fields): for objects the page has no field list for.
//  - ReportNotMeasured: the sentence a section shows for what the run did not record.
//  - Nothing here touches files; allocation by the standard containers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/report/report_run.h"

struct ReportTable {
    std::vector<std::string> head;               // escaped already
    std::vector<std::vector<std::string>> rows;  // cells as HTML
};

std::string ReportEscape(const std::string& text);
std::string ReportHref(const std::string& relativePath);
std::string ReportCell(bool has, double value, int decimals);
std::string ReportTableHtml(const ReportTable& table, const char* id);
std::string ReportJsonTable(const std::vector<std::pair<std::string, const ReportJson*>>& objects,
                            const char* labelHeading, const char* id);
std::string ReportNotMeasured(const char* what);
std::string ReportPicture(const std::string& relativePath, const std::string& caption);
std::string ReportThumbnail(const std::string& relativePath, const std::string& caption);
std::string ReportPageStart(const std::string& title);
std::string ReportPageEnd();
