// Shared fixture of the file dialog's tests: the user-interface fixture
// with a temporary directory (root_, in the form the dialog shows it) and
// the path-select window at (2, 10); the working directory and the cursor
// shape (the fields leave it hidden) are restored afterwards.
#pragma once

#include <string>

#include "platform/files.h"
#include "rig/tempdir.h"
#include "settings/dirs.h"
#include "ui/fsel.h"
#include "ui/fsel_internal.h"
#include "ui/fsel_path.h"
#include "ui_fixture.h"

namespace uitest {

class FselTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        saved_cwd_ = platform::current_dir();
        root_ = fsel_normalise(t_.path(), "/");
        live().dialog_pos[kPosPathSelect][0] = 2;
        live().dialog_pos[kPosPathSelect][1] = 10;
    }
    void TearDown() override {
        platform::change_dir(saved_cwd_);
        platform::screen().set_cursor_shape(6, 7);
        UiTest::TearDown();
    }
    // The file dialog as the program leaves it set up: its window placed,
    // no state kept, the pattern "*.*", root_ the working directory.
    void fresh_file_dialog() {
        fsel_apply_setup();
        fsel_state() = FselState{};
        dlg_edit_set(fsel_file_dialog(), 0, "*.*");
        dirs().work_dir = root_;
    }
    static bool screen_has(const std::string& text) { return rig::find_row(text) >= 0; }
    rig::TempDir t_;
    std::string root_, saved_cwd_;
};

}  // namespace uitest
