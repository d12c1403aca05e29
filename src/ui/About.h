// The About box: the program's name, memory figures and the home-page link.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QTextBrowser;
class QWidget;

namespace kelvoro {

// The address the link shows: the build's setting, or else the README
// installed with the program, or else the source's (a build tree).
std::string HomePage();
// True for an http or https address, the only kind handed to the desktop.
bool IsWebAddress(const QString& address);

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TWindowParts;  // what the tests look at

    void SetUpWindow();
    QWidget* CreatePicture();
    QWidget* CreateColumn();

    void LblURLClick();
    void FormCreate();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormShow();

    QWidget* pnlHeader;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* LblURL;
    QLabel* Image1;
    QWidget* Panel1;
    QLabel* lblCopy;
    QLabel* Label5;
    QLabel* lblVersion;
    // A local home page (the README) shown inside the program; made when first asked for.
    QTextBrowser* FReadme = nullptr;
    bool FShownBefore = false;
};

}  // namespace kelvoro
