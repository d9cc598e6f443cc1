#pragma once

#include "platform/docs/Campo.h"

#include <QString>

#include <memory>
#include <vector>

/** An ordered collection of Campo entries, each optionally found by a key.
 *  Positions count from 1. Entries keep their address while they are in the
 *  collection, so a Campo answered by Add or item may be changed in place. */
class DadosForm
{
public:
    DadosForm() = default;
    DadosForm(const DadosForm &other);
    DadosForm &operator=(const DadosForm &other);
    DadosForm(DadosForm &&) noexcept = default;
    DadosForm &operator=(DadosForm &&) noexcept = default;

    /** Appends a new entry; with a non-empty key it can also be found by it.
     *  A key already present is refused: answers nullptr and, when asked, the
     *  reason in error. */
    Campo *Add(const QString &nome, const QString &valor, const QString &sKey = {},
               QString *error = nullptr);
    /** The entry at a position from 1, or nullptr. */
    Campo *item(int position) const;
    /** The entry with that key (letter case ignored), or nullptr. */
    Campo *item(const QString &key) const;
    int Count() const { return int(mEntries.size()); }
    /** Removes the entry at a position from 1; false when there is none. */
    bool Remove(int position);
    /** Removes the entry with that key; false when there is none. */
    bool Remove(const QString &key);

private:
    struct Entry
    {
        QString key;
        std::unique_ptr<Campo> campo;
    };
    int indexOfKey(const QString &key) const;

    std::vector<Entry> mEntries;
};
