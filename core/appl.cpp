#include "core/appl.h"

namespace zentra {

std::atomic<TDAppl*> TDAppl::s_instance{nullptr};

TDAppl::TDAppl()
{
    s_instance.store(this);
}

TDAppl::~TDAppl()
{
    TDAppl* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

TDAppl* TDAppl::Instance() { return s_instance.load(); }

void TDAppl::WriteTrace(const QString& text)
{
    if (DebugLog.load() == 0)
        return;
    // The daily log file is written by the logging module (to come).
    (void)text;
}

}  // namespace zentra
