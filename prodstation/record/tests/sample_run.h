// A failed run as the station has always written it, as a record and as its
// line: the record tests start from it.
#pragma once

#include <string>

#include "run_record.h"

namespace run_record {

inline const std::string FAILED_LINE =
    R"({"drive":1,"serial":"SN123","build":"1","fw_revision":"R1","model":"M","options":["L","B2"],)"
    R"("start":"2026-12-11T12:00:00Z","end":"2026-12-11T12:01:24Z","seconds":84.2,"exit_code":1,)"
    R"("result":"failed","stage":"flash test","errors":["ERROR: NAND Flash test failed"],)"
    R"("fail_record":"Flash test fail\n","run_dir":"runs/20261211-120000-d1",)"
    R"("factory_bad":[{"bank":0,"chip":"low","blocks":12,"percent":0.15},)"
    R"({"bank":3,"chip":"high","blocks":9,"percent":0.11}]})";

inline RunRecord failed_run() {
    RunRecord run;
    run.drive = 1;
    run.serial = "SN123";
    run.build = "1";
    run.fw_revision = "R1";
    run.model = "M";
    run.options = {"L", "B2"};
    run.start = "2026-12-11T12:00:00Z";
    run.end = "2026-12-11T12:01:24Z";
    run.seconds = 84.2;
    run.exit_code = 1;
    run.result = Outcome::failed;
    run.stage = "flash test";
    run.errors = {"ERROR: NAND Flash test failed"};
    run.fail_record = "Flash test fail\n";
    run.run_dir = "runs/20261211-120000-d1";
    run.factory_bad = {{0, Chip::low, 12, 0.15}, {3, Chip::high, 9, 0.11}};
    return run;
}

}  // namespace run_record
