#pragma once
// A test with the program's nine windows: its own settings folder, a scripted
// dialog service, and a modal handler that records the windows shown modally
// and answers them through onModal (closing them when it is not set).
#include "app/forms.h"
#include "app/global.h"
#include "app/main.h"
#include "platform/dialogs.h"
#include "platform/qt/modal.h"
#include "tests/support/tempdir.h"

#include <QDialog>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The rectangles of a canvas layer's objects, bottom first.
inline std::vector<TPixelRect> objectRects(TVectLayer& layer)
{
    std::vector<TPixelRect> out;
    for (int z = 0; z < layer.ObjectCount(); ++z)
        out.push_back(layer.GetObjectRect(layer.ObjectAt(z)));
    return out;
}

class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global = TGlobal();
        modal = std::make_unique<ScopedModalHandler>([this](QDialog* d) {
            shownModally.append(d->objectName());
            return onModal ? onModal(d) : int(QDialog::Rejected);
        });
        CreateForms();
        main = frmMain;
    }

    void TearDown() override
    {
        DestroyForms();
        modal.reset();
    }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
    ScopedScriptedDialogs dialogs;
    std::unique_ptr<ScopedModalHandler> modal;
    std::function<int(QDialog*)> onModal;
    QStringList shownModally;
    TfrmMain* main = nullptr;
};
