// The about box AboutBox: the product's name and version, shown modally.
#pragma once

#include <QDialog>

namespace kelvarn {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    // Ends the modal display with the result OK (1).
    void OKButtonClick() { done(QDialog::Accepted); }

protected:
    void showEvent(QShowEvent* Event) override;
    // A change of the desktop's theme colours the product name anew.
    bool event(QEvent* Event) override;

private:
    void TakeThemeColours();
};

} // namespace kelvarn
