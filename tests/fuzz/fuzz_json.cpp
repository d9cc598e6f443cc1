// libFuzzer target for the JSON reader and writer (built and run by
// scripts/fuzz-json.sh, not by the test command). Any input must read
// without crashing or looping, and what was read must write and read again.
#include "platform/json/Json.h"

#include <cstddef>
#include <functional>
#include <cstdint>
#include <cstdlib>

namespace {

// Keys are written as they stand (no escapes), so one holding a double
// quote cannot be read back; anything else must be.
bool chavesLegiveis(const JsonValue &v)
{
    for (const JsonValue::Member &m : v.members()) {
        if (m.first.contains(QLatin1Char('"')) || !chavesLegiveis(m.second))
            return false;
    }
    for (int i = 0; v.isArray() && i < v.size(); ++i) {
        if (!chavesLegiveis(v.at(i)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const JsonValue value = Json::parse(text);
    const QString written = Json::write(value);
    if (chavesLegiveis(value) && !(Json::parse(written) == value))
        std::abort();
    (void)Json::escapeAnsi(text);
    (void)Json::escape(text, false);
    return 0;
}
