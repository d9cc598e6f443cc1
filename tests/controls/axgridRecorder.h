/*
 * Turns the signals of a grid into lines of text and hands some of them on to callbacks set by a
 * test. After attach, an emission adds its line to log and then calls the matching callback, if
 * one is set, with the signal's own references, so a value written there is seen by the code that
 * emitted it. Mouse moves are the exception: they are dropped unless logMouseMoves is on. The
 * connections hold the recorder's address, so it must stay in place and outlive the grid's last
 * signal.
 */
#pragma once

#include "controls/axgrid.h"

#include <QStringList>

#include <functional>

/** A host for grid tests: logs every event of a grid as text, in order, and
 *  lets a test answer the events that take arguments by reference. */
struct axgridRecorder
{
    QStringList log;
    /* An empty callback means the event is logged and left as the grid sent it. The callbacks are
       looked up at each emission, so a test may set or swap them after attach. */
    std::function<void(int &, int &)> onKeyDown;
    std::function<void(int &)> onKeyPress;
    std::function<void(int &, int &, bool &)> onBeforeEdit;
    std::function<void(bool &)> onBeforeAddRow;
    std::function<void(int &, bool &)> onBeforeDeleteRow;
    std::function<void(int &, int &, QString &)> onAfterEdit;
    bool logMouseMoves = false;

    /* Call once per grid: a second call for the same grid would connect again and log its events
       twice. The grid is the context object, so the connections end when it is destroyed. */
    void attach(axgrid *g)
    {
        QObject::connect(g, &axgrid::AfterAddRow, g, [this](int &row) {
            log << QStringLiteral("AfterAddRow(%1)").arg(row);
        });
        QObject::connect(g, &axgrid::AfterDeleteRow, g, [this](int &row) {
            log << QStringLiteral("AfterDeleteRow(%1)").arg(row);
        });
        QObject::connect(g, &axgrid::AfterEdit, g, [this](int &row, int &col, QString &text) {
            /* Logged ahead of the callback, so the line keeps the text the grid sent even when
               onAfterEdit replaces it. */
            log << QStringLiteral("AfterEdit(%1,%2,%3)").arg(row).arg(col).arg(text);
            if (onAfterEdit)
                onAfterEdit(row, col, text);
        });
        QObject::connect(g, &axgrid::BeforeAddRow, g, [this](bool &cancel) {
            log << QStringLiteral("BeforeAddRow");
            if (onBeforeAddRow)
                onBeforeAddRow(cancel);
        });
        QObject::connect(g, &axgrid::BeforeDeleteRow, g, [this](int &row, bool &cancel) {
            log << QStringLiteral("BeforeDeleteRow(%1)").arg(row);
            if (onBeforeDeleteRow)
                onBeforeDeleteRow(row, cancel);
        });
        QObject::connect(g, &axgrid::BeforeEdit, g, [this](int &row, int &col, bool &cancel) {
            log << QStringLiteral("BeforeEdit(%1,%2)").arg(row).arg(col);
            if (onBeforeEdit)
                onBeforeEdit(row, col, cancel);
        });
        QObject::connect(g, &axgrid::BtnClick, g, [this](int &col) {
            log << QStringLiteral("BtnClick(%1)").arg(col);
        });
        QObject::connect(g, &axgrid::Click, g, [this] { log << QStringLiteral("Click"); });
        QObject::connect(g, &axgrid::DblClick, g, [this] { log << QStringLiteral("DblClick"); });
        QObject::connect(g, &axgrid::KeyDown, g, [this](int &code, int &shift) {
            log << QStringLiteral("KeyDown(%1)").arg(code);
            if (onKeyDown)
                onKeyDown(code, shift);
        });
        QObject::connect(g, &axgrid::KeyPress, g, [this](int &ascii) {
            log << QStringLiteral("KeyPress(%1)").arg(ascii);
            if (onKeyPress)
                onKeyPress(ascii);
        });
        QObject::connect(g, &axgrid::KeyUp, g, [this](int &code, int &) {
            log << QStringLiteral("KeyUp(%1)").arg(code);
        });
        QObject::connect(g, &axgrid::MouseDown, g, [this](int &b, int &, float &, float &) {
            log << QStringLiteral("MouseDown(%1)").arg(b);
        });
        QObject::connect(g, &axgrid::MouseUp, g, [this](int &b, int &, float &, float &) {
            log << QStringLiteral("MouseUp(%1)").arg(b);
        });
        QObject::connect(g, &axgrid::MouseMove, g, [this](int &b, int &, float &, float &) {
            if (logMouseMoves)
                log << QStringLiteral("MouseMove(%1)").arg(b);
        });
        QObject::connect(g, &axgrid::DAOComplete, g, [this] { log << QStringLiteral("DAOComplete"); });
        QObject::connect(g, &axgrid::GotFocus, g, [this] { log << QStringLiteral("GotFocus"); });
        QObject::connect(g, &axgrid::LostFocus, g, [this] { log << QStringLiteral("LostFocus"); });
    }
};
