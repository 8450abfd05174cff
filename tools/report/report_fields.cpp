#include "tools/report/report_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/report/report_html.h"

namespace {

const char* const FPS = "frames per second";
const char* const LIMIT_SHARE = "share of the renderer&#39;s limit (the program over the reference)";
const char* const POINT_MTPS = "million triangles per second";
const char* const POINT_SHARE = "share of the limit";
const char* const SWITCHING = "level switching alone (% of the window)";
const char* const CHANGED = "any change (% of the window)";
const char* const SHOWN = "as shown, with the drops at the near plane (% of the window)";
const char* const PSNR = "PSNR against full detail (dB)";
const char* const DIFFERING = "pixels differing from full detail (% of the window)";
const char* const PHASES = "share of the frame time (%)";
const char* const SUBMIT_PHASES = "share of the frame time with drawing free (%)";

const std::vector<ReportField> ROW = {
    {"program", "", "program", REPORT_TEXT, 0, false},
    {"status", "", "how it ended", REPORT_TEXT, 0, true},
    {"folder", "", "folder", REPORT_TEXT, 0, false},
    {"results_error", "", "results error", REPORT_TEXT, 0, false},
    {"figures_error", "", "figures error", REPORT_TEXT, 0, false},
    {"results_lines", "", "results lines", REPORT_COUNT, 0, false},
    {"lines_used", "", "lines used", REPORT_COUNT, 0, false},
    {"seconds", "", "time measured (s)", REPORT_FIXED, 1, true},
    {"frames", "", "frames", REPORT_COUNT, 0, true},
    {"fps_mean", FPS, "mean", REPORT_FIXED, 3, true},
    {"fps_median", FPS, "median", REPORT_FIXED, 3, true},
    {"fps_p5", FPS, "5th percentile", REPORT_FIXED, 3, true},
    {"mtps_mean", "", "million triangles per second (mean)", REPORT_FIXED, 3, true},
    {"model_levels", "", "levels of detail of the model", REPORT_COUNT, 0, false},
    {"limit", "", "limit", REPORT_OBJECT, 0, false},
    {"popping", "", "popping", REPORT_OBJECT_LIST, 0, false},
    {"image_error", "", "image error", REPORT_OBJECT, 0, false},
    {"profile", "", "profile", REPORT_OBJECT, 0, false},
};

const std::vector<ReportField> LIMIT = {
    {"share_mean", LIMIT_SHARE, "mean of the points", REPORT_FIXED, 3, true},
    {"share_min", LIMIT_SHARE, "lowest point", REPORT_FIXED, 3, true},
    {"share_max", LIMIT_SHARE, "highest point", REPORT_FIXED, 3, true},
    {"round_share_min", LIMIT_SHARE, "lowest single round", REPORT_FIXED, 3, true},
    {"round_share_max", LIMIT_SHARE, "highest single round", REPORT_FIXED, 3, true},
    {"points", "", "points", REPORT_OBJECT_LIST, 0, false},
    {"status", "", "status", REPORT_TEXT, 0, false},
};

const std::vector<ReportField> LIMIT_POINT = {
    {"time_ms", "", "at (s of the flight)", REPORT_MS_AS_S, 1, true},
    {"triangles", "", "triangles drawn", REPORT_COUNT, 0, true},
    {"program_mtps", POINT_MTPS, "program", REPORT_FIXED, 2, true},
    {"same_picture_mtps", POINT_MTPS, "the same picture in one draw (lit, grid and text)", REPORT_FIXED, 2, true},
    {"unlit_mtps", POINT_MTPS, "the same triangles in one draw, unlit", REPORT_FIXED, 2, true},
    // The references of older runs.
    {"fixed_mtps", POINT_MTPS, "fixed-function reference", REPORT_FIXED, 2, true},
    {"trivial_mtps", POINT_MTPS, "transform-only reference", REPORT_FIXED, 2, true},
    {"share", POINT_SHARE, "median of the rounds", REPORT_FIXED, 3, true},
    {"share_min", POINT_SHARE, "lowest round", REPORT_FIXED, 3, true},
    {"share_max", POINT_SHARE, "highest round", REPORT_FIXED, 3, true},
    {"frame_ms", "", "the program&#39;s frame (ms)", REPORT_FIXED, 1, true},
};

const std::vector<ReportField> POPPING = {
    {"geomorphing", "", "geomorphing", REPORT_ON_OFF, 0, true},
    {"frames", "", "sampled frames", REPORT_COUNT, 0, true},
    {"popped_mean", SWITCHING, "mean", REPORT_PERCENT, 3, true},
    {"popped_p99", SWITCHING, "99th percentile", REPORT_PERCENT, 3, true},
    {"popped_max", SWITCHING, "max", REPORT_PERCENT, 3, true},
    {"max_at_ms", SWITCHING, "max at (s)", REPORT_MS_AS_S, 1, true},
    {"changed_mean", CHANGED, "mean", REPORT_PERCENT, 3, true},
    {"changed_max", CHANGED, "max", REPORT_PERCENT, 3, true},
    {"shown_mean", SHOWN, "mean", REPORT_PERCENT, 3, true},
    {"shown_p99", SHOWN, "99th percentile", REPORT_PERCENT, 3, true},
    {"shown_max", SHOWN, "max", REPORT_PERCENT, 3, true},
    {"shown_max_at_ms", SHOWN, "max at (s)", REPORT_MS_AS_S, 1, true},
    {"status", "", "status", REPORT_TEXT, 0, false},
};

const std::vector<ReportField> IMAGE_ERROR = {
    {"frames", "", "sampled frames", REPORT_COUNT, 0, true},
    {"psnr_mean", PSNR, "of all frames (their mean squared error)", REPORT_PSNR, 2, true},
    {"psnr_p5", PSNR, "5th percentile", REPORT_PSNR, 2, true},
    {"differing_p95", DIFFERING, "95th percentile", REPORT_FIXED, 4, true},
    {"differing_p99", DIFFERING, "99th percentile", REPORT_FIXED, 4, true},
    {"differing_max", DIFFERING, "max", REPORT_FIXED, 4, true},
    {"worst_ms", "", "worst frame at (s of the flight)", REPORT_MS_AS_S, 1, true},
    {"fps", "", "the measure&#39;s FPS (its draws alone, not the flight&#39;s)", REPORT_FIXED, 2, true},
    {"threshold", "", "threshold (of 255 per channel)", REPORT_COUNT, 0, false},
    {"status", "", "status", REPORT_TEXT, 0, false},
};

const std::vector<ReportField> PROFILE = {
    {"cpu", "", "processor", REPORT_TEXT, 0, true},
    {"mhz", "", "clock (MHz)", REPORT_COUNT, 0, true},
    {"execution_seconds", "", "execution time (s)", REPORT_FIXED, 1, true},
    {"shares_percent", "", "shares", REPORT_OBJECT, 0, false},
    {"SetupMorph", PHASES, "SetupMorph", REPORT_FIXED, 1, true},
    {"SetupBase", PHASES, "SetupBase", REPORT_FIXED, 1, true},
    {"RenderMorph", PHASES, "RenderMorph", REPORT_FIXED, 1, true},
    {"RenderBase", PHASES, "RenderBase", REPORT_FIXED, 1, true},
    {"UpdateTanks", PHASES, "UpdateTanks", REPORT_FIXED, 1, true},
    {"SwapBuffers", PHASES, "SwapBuffers", REPORT_FIXED, 1, true},
    {"status", "", "status", REPORT_TEXT, 0, false},
};

// A member, null included (ReportMember leaves null out).
const ReportJson* Raw(const ReportJson& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::vector<ReportField> SUBMISSION = {
    {"path", "", "draws", REPORT_TEXT, 0, true},
    {"fps", "", "FPS with drawing free", REPORT_FIXED, 2, true},
    {"frames", "", "frames", REPORT_COUNT, 0, true},
    {"seconds", "", "time measured (s)", REPORT_FIXED, 1, true},
    {"speedup", "", "speed-up over the per-tank draws (&times;)", REPORT_FIXED, 2, true},
    {"setup_morph_percent", SUBMIT_PHASES, "SetupMorph", REPORT_FIXED, 1, true},
    {"setup_base_percent", SUBMIT_PHASES, "SetupBase", REPORT_FIXED, 1, true},
    {"render_morph_percent", SUBMIT_PHASES, "RenderMorph", REPORT_FIXED, 1, true},
    {"render_base_percent", SUBMIT_PHASES, "RenderBase", REPORT_FIXED, 1, true},
    {"update_tanks_percent", SUBMIT_PHASES, "UpdateTanks", REPORT_FIXED, 1, true},
    {"swap_buffers_percent", SUBMIT_PHASES, "SwapBuffers", REPORT_FIXED, 1, true},
    {"status", "", "status", REPORT_TEXT, 0, false},
};

const std::vector<ReportField> OTHER = {};

// A member's name as a heading: words, with the unit its ending names.
std::string Words(const std::string& key) {
    std::string name = key, unit;
    const auto ends = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends("_percent")) {
        name.resize(name.size() - 8);
        unit = " (%)";
    } else if (ends("_ms")) {
        name.resize(name.size() - 3);
        unit = " (ms)";
    }
    for (char& c : name)
        if (c == '_') c = ' ';
    return ReportEscape(name) + unit;
}

bool IsNumeric(ReportUnit unit) {
    return unit == REPORT_COUNT || unit == REPORT_FIXED || unit == REPORT_PSNR || unit == REPORT_PERCENT ||
           unit == REPORT_MS_AS_S;
}

// A member no field names: text as it is, whole numbers in full, others with six digits.
std::string OtherText(const ReportJson& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        return ReportFormatNumber(d, d == std::floor(d) ? 0 : -1);
    }
    if (v.is_string()) return ReportEscape(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
    return "-";
}

const char* TypeName(const ReportJson& v) {
    if (v.is_string()) return "a string";
    if (v.is_boolean()) return "true or false";
    if (v.is_number()) return "a number";
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    return "null";
}

const char* Expected(ReportUnit unit) {
    switch (unit) {
    case REPORT_TEXT: return "a string";
    case REPORT_ON_OFF: return "true or false";
    case REPORT_COUNT: return "a whole number";
    case REPORT_OBJECT: return "an object";
    case REPORT_OBJECT_LIST: return "a list of objects";
    default: return "a number";
    }
}

bool HasType(const ReportJson& v, ReportUnit unit) {
    switch (unit) {
    case REPORT_TEXT: return v.is_string();
    case REPORT_ON_OFF: return v.is_boolean();
    case REPORT_COUNT: return v.is_number() && v.get<double>() == std::floor(v.get<double>());
    case REPORT_OBJECT: return v.is_object();
    case REPORT_OBJECT_LIST: {
        if (!v.is_array()) return false;
        for (const ReportJson& e : v)
            if (!e.is_object()) return false;
        return true;
    }
    default: return v.is_number();
    }
}

std::string Shown(const ReportJson& v) {
    if (!v.is_string() && !v.is_number() && !v.is_boolean()) return "";
    std::string text = v.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return " (" + text + ")";
}

void Problem(std::vector<std::string>& problems, const std::string& where, const std::string& key, const ReportJson& v,
             const char* expected) {
    problems.push_back(where + key + " is " + TypeName(v) + Shown(v) + ", not " + expected);
}

// The members of `object` that `section` names, each of its own type or null.
void CheckObject(const ReportJson& object, ReportSection section, const std::string& where,
                 std::vector<std::string>& problems) {
    for (const ReportField& f : ReportFields(section)) {
        if (section == REPORT_ROW && std::strcmp(f.key, "popping") == 0) continue;  // a list, or one status
        const ReportJson* v = ReportMember(object, f.key);
        if (v && !HasType(*v, f.unit)) Problem(problems, where, f.key, *v, Expected(f.unit));
    }
}

void CheckList(const ReportJson* list, ReportSection section, const std::string& where,
               std::vector<std::string>& problems) {
    if (!list || !list->is_array()) return;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].is_object()) CheckObject((*list)[i], section, where + "[" + std::to_string(i) + "].", problems);
}

void CheckProgram(const ReportJson& p, const std::string& where, std::vector<std::string>& problems) {
    CheckObject(p, REPORT_ROW, where, problems);
    if (const ReportJson* notes = ReportMember(p, "model_notes")) {
        bool texts = notes->is_array();
        for (size_t i = 0; texts && i < notes->size(); ++i) texts = (*notes)[i].is_string();
        if (!texts) Problem(problems, where, "model_notes", *notes, "a list of strings");
    }
    const ReportJson* limit = ReportMember(p, "limit");
    if (limit && limit->is_object()) {
        CheckObject(*limit, REPORT_LIMIT, where + "limit.", problems);
        CheckList(ReportMember(*limit, "points"), REPORT_LIMIT_POINT, where + "limit.points", problems);
    }
    // An interrupted popping figure may be one object instead of the list.
    const ReportJson* popping = ReportMember(p, "popping");
    if (popping && popping->is_object() && popping->contains("status"))
        CheckObject(*popping, REPORT_POPPING, where + "popping.", problems);
    else if (popping && !HasType(*popping, REPORT_OBJECT_LIST))
        Problem(problems, where, "popping", *popping, "a list of objects");
    CheckList(popping, REPORT_POPPING, where + "popping", problems);
    CheckList(ReportMember(p, "submission"), REPORT_SUBMISSION, where + "submission", problems);
    const ReportJson* image = ReportMember(p, "image_error");
    if (image && image->is_object()) CheckObject(*image, REPORT_IMAGE_ERROR, where + "image_error.", problems);
    const ReportJson* profile = ReportMember(p, "profile");
    if (!profile || !profile->is_object()) return;
    CheckObject(*profile, REPORT_PROFILE, where + "profile.", problems);
    const ReportJson* shares = ReportMember(*profile, "shares_percent");
    if (!shares || !shares->is_object()) return;
    for (auto it = shares->begin(); it != shares->end(); ++it)
        if (!it->is_number() && !it->is_null())
            Problem(problems, where + "profile.shares_percent.", it.key(), *it, "a number");
}

}  // namespace

const std::vector<ReportField>& ReportFields(ReportSection section) {
    switch (section) {
    case REPORT_LIMIT: return LIMIT;
    case REPORT_LIMIT_POINT: return LIMIT_POINT;
    case REPORT_POPPING: return POPPING;
    case REPORT_IMAGE_ERROR: return IMAGE_ERROR;
    case REPORT_PROFILE: return PROFILE;
    case REPORT_SUBMISSION: return SUBMISSION;
    case REPORT_OTHER: return OTHER;
    default: return ROW;
    }
}

const ReportField* ReportFindField(ReportSection section, const std::string& key) {
    for (const ReportField& f : ReportFields(section))
        if (key == f.key) return &f;
    return nullptr;
}

std::string ReportFormatNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    char buf[64];
    if (std::fabs(value) >= 1e15 || decimals < 0)
        std::snprintf(buf, sizeof buf, "%.6g", value);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals > 20 ? 20 : decimals, value);
    return buf;
}

std::string ReportFieldText(const ReportJson* value, const ReportField& field) {
    if (field.unit == REPORT_PSNR && value && value->is_null()) return "inf";
    if (!value || !HasType(*value, field.unit)) return "-";
    switch (field.unit) {
    case REPORT_TEXT: return ReportEscape(value->get<std::string>());
    case REPORT_ON_OFF: return value->get<bool>() ? "on" : "off";
    case REPORT_PERCENT: return ReportFormatNumber(100 * value->get<double>(), field.decimals);
    case REPORT_MS_AS_S: return ReportFormatNumber(value->get<double>() / 1000, field.decimals);
    default: return IsNumeric(field.unit) ? ReportFormatNumber(value->get<double>(), field.decimals) : "-";
    }
}

std::string ReportFigureStatus(const ReportJson& figure) {
    const std::string status = ReportString(figure, "status");
    return status.empty() ? "ok" : status;
}

std::string ReportFieldTable(ReportSection section, const std::vector<std::pair<std::string, const ReportJson*>>& rows,
                             const char* labelHeading, const char* id) {
    struct Column {
        const ReportField* field;  // null: a member no field names
        std::string key;
    };
    std::vector<Column> columns;
    const auto known = [&](const std::string& key) {
        for (const Column& c : columns)
            if (c.key == key) return true;
        return false;
    };
    for (const ReportField& f : ReportFields(section))
        for (const auto& r : rows)
            if (f.column && r.second && Raw(*r.second, f.key) && !known(f.key)) columns.push_back({&f, f.key});
    for (const auto& r : rows) {
        if (!r.second || !r.second->is_object()) continue;
        for (auto it = r.second->begin(); it != r.second->end(); ++it)
            if (!it->is_object() && !it->is_array() && !ReportFindField(section, it.key()) && !known(it.key()))
                columns.push_back({nullptr, it.key()});
    }
    if (rows.empty()) return "";
    // A figure interrupted before it held any number still gets a cell to say so.
    bool stopped = false;
    for (const auto& r : rows) stopped = stopped || (r.second && ReportFigureStatus(*r.second) != "ok");
    if (stopped && columns.empty()) columns.push_back({nullptr, "status"});
    bool grouped = false;
    for (const Column& c : columns) grouped = grouped || (c.field && *c.field->group);
    const std::string span = grouped ? " rowspan=\"2\"" : "";
    std::string out =
        std::string("<table id=\"") + id + "\">\n<tr><th" + span + ">" + ReportEscape(labelHeading) + "</th>";
    std::string second;
    for (size_t i = 0; i < columns.size();) {
        const char* group = columns[i].field ? columns[i].field->group : "";
        size_t n = 1;
        while (*group && i + n < columns.size() && columns[i + n].field &&
               std::strcmp(columns[i + n].field->group, group) == 0)
            ++n;
        if (*group) {
            out += "<th colspan=\"" + std::to_string(n) + "\" class=\"group\">" + group + "</th>";
            for (size_t k = i; k < i + n; ++k) second += std::string("<th>") + columns[k].field->heading + "</th>";
        } else {
            out +=
                "<th" + span + ">" + (columns[i].field ? columns[i].field->heading : Words(columns[i].key)) + "</th>";
        }
        i += n;
    }
    out += "</tr>\n" + (grouped ? "<tr>" + second + "</tr>\n" : std::string());
    for (const auto& r : rows) {
        out += "<tr><td>" + ReportEscape(r.first) + "</td>";
        const ReportJson empty = ReportJson::object();
        const ReportJson& object = r.second && r.second->is_object() ? *r.second : empty;
        const std::string status = ReportFigureStatus(object);
        size_t i = 0;
        // An interrupted figure: its words first, then its status across the rest.
        if (status != "ok") {
            for (; i < columns.size() && columns[i].field &&
                   (columns[i].field->unit == REPORT_TEXT || columns[i].field->unit == REPORT_ON_OFF);
                 ++i)
                out += "<td>" + ReportFieldText(Raw(object, columns[i].key), *columns[i].field) + "</td>";
            if (i < columns.size())
                out += "<td colspan=\"" + std::to_string(columns.size() - i) + "\" class=\"bad\">" +
                       ReportEscape(status) + "</td>";
            out += "</tr>\n";
            continue;
        }
        for (const Column& c : columns) {
            const ReportJson* v = Raw(object, c.key);
            const bool number = c.field ? IsNumeric(c.field->unit) : v && v->is_number();
            const std::string text = c.field ? ReportFieldText(v, *c.field) : v ? OtherText(*v) : "-";
            out += (number ? "<td class=\"n\">" : "<td>") + text + "</td>";
        }
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

void ReportCheckSummary(const ReportJson& summary, std::vector<std::string>& problems) {
    if (!summary.is_object()) return;
    if (const ReportJson* run = ReportMember(summary, "run")) {
        if (!run->is_object()) {
            Problem(problems, "", "run", *run, "an object");
        } else {
            // The record is text; the comparison reads its hashes as such.
            for (auto it = run->begin(); it != run->end(); ++it)
                if (it.key().find("hash") != std::string::npos && !it->is_string() && !it->is_null())
                    Problem(problems, "run.", it.key(), *it, "a string");
        }
    }
    if (const ReportJson* b = ReportMember(summary, "baseline"); b && !b->is_string())
        Problem(problems, "", "baseline", *b, "a string");
    if (const ReportJson* s = ReportMember(summary, "speedup_over_baseline")) {
        if (!s->is_object()) {
            Problem(problems, "", "speedup_over_baseline", *s, "an object");
        } else {
            for (auto it = s->begin(); it != s->end(); ++it)
                if (!it->is_number() && !it->is_null())
                    Problem(problems, "speedup_over_baseline.", it.key(), *it, "a number");
        }
    }
    const ReportJson* programs = ReportMember(summary, "programs");
    if (!programs || !programs->is_array()) return;
    for (size_t i = 0; i < programs->size(); ++i) {
        const ReportJson& p = (*programs)[i];
        std::string where = "programs[" + std::to_string(i) + "]";
        if (!p.is_object()) {
            problems.push_back(where + " is " + TypeName(p) + ", not an object");
            continue;
        }
        const std::string name = ReportString(p, "program");
        if (name.empty()) {
            problems.push_back(where + " has no program name (\"program\": a string)");
            continue;
        }
        CheckProgram(p, where + " (" + name + "): ", problems);
    }
}
