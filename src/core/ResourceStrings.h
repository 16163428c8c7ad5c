#pragma once

#include <QString>

#include <cstdint>

// The entry of the program's built-in string table with the id (at most 1023 characters); empty
// when the table has no such entry. Any thread.
QString LoadResourceString(std::uint32_t id);
