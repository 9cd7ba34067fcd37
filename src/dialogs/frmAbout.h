#pragma once
// The About box: title, version, description, the makers, a usage warning
// and the System Info button. A fixed dialog of 7800 x 4710 twips (client
// area), centred on the screen; the owner runs it modally with
// uf_ask().uf_exec(&dlg).

#include <QDialog>

class QLabel;
class QPaintEvent;
class QPushButton;

namespace flumo {

class frmAbout : public QDialog {
    Q_OBJECT

  public:
    explicit frmAbout(QWidget* ao_owner = nullptr);

    // The controls, public for the tests. Each widget's objectName is its
    // field name.
    QLabel* picIcon = nullptr;        // the program's picture, 2085 x 3405 twips
    QLabel* lblTitle = nullptr;       // "Flumo!", bold 13.5 pt
    QLabel* lblVersion = nullptr;     // "Version 1.2.1"
    QLabel* Label2 = nullptr;         // the makers
    QLabel* lblDescription = nullptr; // 9.75 pt
    QLabel* lblDisclaimer = nullptr;  // "Warning:"
    QLabel* Label1 = nullptr;         // the warning itself
    QPushButton* cmdOK = nullptr;     // default and cancel button
    QPushButton* cmdSysInfo = nullptr;

    // The system-information tool and the registry that locates it do not
    // exist on this platform, so this goes straight to the message that the
    // tool is unavailable. The box stays open.
    void StartSysInfo();

  protected:
    // The etched separator under the texts.
    void paintEvent(QPaintEvent* ao_event) override;

  private:
    void cmdOK_Click();
    void cmdSysInfo_Click();
};

} // namespace flumo
