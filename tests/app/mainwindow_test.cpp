// The main window and the windows created at start, driven on the offscreen
// platform.
#include "app/forms.h"
#include "app/main.h"
#include "platform/dialogs.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

struct FormRow
{
    const char* className;
    const char* objectName;
    const char* caption;
};

TEST(StartupTest, CreatesTheNineWindowsInOrder)
{
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    ScopedScriptedDialogs dialogs;
    CreateForms();
    const FormRow expected[] = {
        {"TfrmMain", "frmMain", "Folivo (1.4.1.27)"},
        {"Tdm1", "dm1", "Data Table Visualization"},
        {"TfrmShowImage", "frmShowImage", "ImageView"},
        {"TfrmAlign", "frmAlign", "Align and Distribute"},
        {"TfrmProperties", "frmProperties", "Object Inspector"},
        {"TfrmOptions", "frmOptions", "Options"},
        {"TfrmHtmlWizard", "frmHtmlWizard", "HTML Export"},
        {"TfrmTextEdit", "frmTextEdit", "Text Editor"},
        {"TfrmAbout", "frmAbout", "About Folivo"},
    };
    const QList<QWidget*>& forms = ApplicationForms();
    ASSERT_EQ(forms.size(), int(std::size(expected)));
    for (int i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(expected[i].objectName);
        EXPECT_STREQ(forms[i]->metaObject()->className(), expected[i].className);
        EXPECT_EQ(forms[i]->objectName().toStdString(), expected[i].objectName);
        EXPECT_EQ(forms[i]->windowTitle().toStdString(), expected[i].caption);
        EXPECT_TRUE(forms[i]->isWindow());
        EXPECT_FALSE(forms[i]->isVisible()) << "windows are created hidden";
    }
    EXPECT_EQ(forms[0], frmMain);
    EXPECT_EQ(frmMain->size(), QSize(871, 557));
    DestroyForms();
    EXPECT_EQ(frmMain, nullptr);
}

} // namespace
