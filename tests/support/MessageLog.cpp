#include "tests/support/MessageLog.h"

namespace TestEnv {

MessageLog::~MessageLog()
{
    // The hook points at this list: it must not outlive it.
    if (mCapturing)
        release();
}

void MessageLog::capture()
{
    clear();
    mCapturing = true;
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                              QMessageBox::StandardButtons) {
        append({icon, title, text});
        return QMessageBox::Ok;
    });
}

void MessageLog::release()
{
    mCapturing = false;
    Mensagens::setHook({});
}

} // namespace TestEnv
