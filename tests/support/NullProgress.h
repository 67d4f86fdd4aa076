// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Avc.h"

namespace clipvane::test {

// A progress line nobody reads, for runs whose progress text does not matter.
class NullProgress : public ProgressTextSink {
public:
    void setProgressText(const QString&) override {}
};

} // namespace clipvane::test
