/*
 * Turns a run into its results-file line. An ordered_json object keeps its keys in insertion
 * order, so the line's keys follow the initializer list in results_line, and each empty optional
 * becomes JSON null through text_or_null.
 */
#include "record_line.h"

#include <nlohmann/json.hpp>

namespace run_record {

namespace {

using Json = nlohmann::ordered_json;

Json text_or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json factory_bad_list(const std::vector<FactoryBad>& list) {
    Json entries = Json::array();
    for (const FactoryBad& bad : list) {
        entries.push_back({{"bank", bad.bank},
                           {"chip", chip_name(bad.chip)},
                           {"blocks", bad.blocks},
                           {"percent", bad.percent}});
    }
    return entries;
}

}  // namespace

std::string results_line(const RunRecord& run) {
    const Json line = {
        {"drive", run.drive},
        {"serial", text_or_null(run.serial)},
        {"build", text_or_null(run.build)},
        {"fw_revision", text_or_null(run.fw_revision)},
        {"model", text_or_null(run.model)},
        {"options", run.options},
        {"start", run.start},
        {"end", run.end},
        {"seconds", run.seconds},
        {"exit_code", run.exit_code ? Json(*run.exit_code) : Json(nullptr)},
        {"result", outcome_name(run.result)},
        {"stage", text_or_null(run.stage)},
        {"errors", run.errors},
        {"fail_record", text_or_null(run.fail_record)},
        {"run_dir", run.run_dir},
        {"factory_bad", factory_bad_list(run.factory_bad)},
    };
    // Indent -1 puts the object on one line; ensure_ascii false keeps UTF-8 as it is, and the
    // replace handler writes U+FFFD for invalid bytes where dump would otherwise throw.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace run_record
