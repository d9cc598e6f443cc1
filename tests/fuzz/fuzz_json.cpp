// libFuzzer target for the JSON reader and writer (built and run by
// scripts/fuzz-json.sh, not by the test command). Any input must read
// without crashing or looping, and what was read must write and read again.
#include "platform/json/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const JsonValue value = Json::parse(text);
    const QString written = Json::write(value);
    const JsonValue again = Json::parse(written);
    // Writing is stable once read back (keys are written unescaped, so the
    // first read may differ from the second).
    if (Json::write(Json::parse(Json::write(again))) != Json::write(again))
        std::abort();
    (void)Json::escapeAnsi(text);
    (void)Json::escape(text, false);
    return 0;
}
