#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

/** The About window of the Help menu: the program's description and version
 *  and the authorship notice. */
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *imgLogo;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDisclaimer;
    QPushButton *cmdOK;

private:
    void cmdOK_Click();
};
