#pragma once

class DbConnection;

/** The confidential self-exclusion of a donation (DOACAO.AUTO_EXCLUSAO):
 *  no component of a self-excluded donation may be used, whenever it was
 *  made. The register marks what exists; processing marks what it makes. */
namespace AutoExclusao {

/** Marks every stock component of doacao unusable ('Inutilizado') when the
 *  donation is self-excluded; nothing otherwise. Runs in the caller's
 *  transaction and names no reason; false when the statement failed. */
bool marcaComponentes(DbConnection &db, int doacao);

} // namespace AutoExclusao
