#include "support/console/entry_probe.h"

#include "console/input/entry_probe.h"

namespace velq {

long entry_redraws = 0;
EntryWaitHook entry_wait_hook = nullptr;

namespace entry_probe {

void waiting_for_key(const EntryBuffer& entry, bool insert, int pending) {
    if (entry_wait_hook != nullptr) entry_wait_hook(entry, insert, pending);
}

void redrawn() { ++entry_redraws; }

}  // namespace entry_probe
}  // namespace velq
