/*
 * Holds the run-wide identity texts with their defaults, and judges whether a text reads as a
 * serial.
 */
#include "images/identity.h"

char fw_revision[FW_REVISION_CHARS + 1] = "1916";
char serial_number[SERIAL_NUMBER_CHARS + 1] = "";
char model_number[MODEL_NUMBER_CHARS + 1] = "MARDUVEN SKELDRIN-SATA";

bool is_readable_serial(const char* text, size_t capacity) {
    bool something_but_blanks = false;
    for (size_t i = 0; i < capacity && text[i] != '\0'; ++i) {
        if (text[i] < ' ' || text[i] > '~') {
            return false;
        }
        // Empty or all-blank text leaves this false.
        something_but_blanks = something_but_blanks || text[i] != ' ';
    }
    return something_but_blanks;
}
