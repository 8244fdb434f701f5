#pragma once
// A main window that does nothing: for tests that need the application object to have
// one (some commands are dropped while there is none) but watch nothing it does. A test
// that watches one call overrides just that.

#include "application/appl_services.h"

namespace zentra::test {

class IdleMainForm : public MainFormPort {
public:
    void SetCaption(const QString&) override {}
    void LoadIcon(const QString&) override {}
    void LoadWallpaper(const QString&) override {}
    void EnableHints() override {}
    void Show() override {}
    void Close() override {}
    void SetPagersVisible(bool) override {}
    int MainPagerPageCount() const override { return 0; }
    void FreeFirstMainPage() override {}
    void RightPagerClosePage() override {}
};

}  // namespace zentra::test
