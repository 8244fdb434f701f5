#pragma once
// Resource files (schema files, the application file) are written back only under the
// resource save permission of the application object. The installer holds it while it
// writes them, as a developer at the workbench does; without an application object in
// the process it makes one for that time.

#include "application/appl.h"

#include <memory>

namespace zentra::demo {

class SavePermission {
public:
    SavePermission()
    {
        m_appl = TDAppl::Instance();
        if (!m_appl) {
            m_own = std::make_unique<TDAppl>();
            m_appl = m_own.get();
        }
        m_previous = m_appl->ResourceSavePermission.exchange(true);
    }
    ~SavePermission() { m_appl->ResourceSavePermission = m_previous; }
    SavePermission(const SavePermission&) = delete;
    SavePermission& operator=(const SavePermission&) = delete;

private:
    std::unique_ptr<TDAppl> m_own;
    TDAppl* m_appl = nullptr;
    bool m_previous = false;
};

}  // namespace zentra::demo
