// The drive's serial number and the console title, settled at the start of
// the flash test stage.
#pragma once

#include <cstdint>

// unreadable: the drive's stamp is there but gives no serial a person can
// read, and nothing else has given one yet.
enum class SerialOrigin { command_line, stamp, made_up, journal, unreadable };

// Where this run's serial number came from, once settled.
extern SerialOrigin serial_origin;

// Keeps a serial number given on the command line; otherwise takes the one
// stored in the drive's stamp, or makes one up from the station's entropy
// source (the run ends when that gives nothing) for a drive that has none.
// A stamp that cannot be read, or whose serial is no readable text, leaves
// the serial unreadable: a rework journal may still give it back.
void settle_serial_number();

// Ends the run when the serial is still unreadable, before anything of the
// drive is erased: a serial made up in its place would part the drive from
// its label.
void require_serial_number();

// The run's serial number is this 20-character field's text.
bool is_this_serial(const uint8_t* serial);

// "<drive number>-<serial number>", cut to 29 characters.
void set_console_title(uint32_t drive_number);
