#pragma once

#include "DevCommand.h"

#include "storage/Note.h"

class QString;

namespace tessaly {
class Clock;
}

namespace tessaly::dev {

// --now DATE stands the clock still at that instant, so that dates in the
// output are known in advance. DATE is the database's text form
// ("yyyy-MM-dd HH:mm:ss.SSS", UTC) or ISO 8601 with a zone or an offset
// ("2031-05-06T07:08:09Z"). Without the option: the system clock.
const Clock &clockOption(Args &args);

// One note as one compact JSON object, the text included.
QString noteJson(const Note &note, bool withUuid = true);

} // namespace tessaly::dev
