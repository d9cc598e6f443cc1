#pragma once

#include <QString>

/** Names of the INI file's sections and keys. Their defaults, widths and
 *  order live in the template (FileIni). */
namespace IniKeys {

// sections
inline const QString File = QStringLiteral("File");
inline const QString System = QStringLiteral("System");
inline const QString MainServer = QStringLiteral("MainServer");
inline const QString Security = QStringLiteral("Security");
inline const QString Prod = QStringLiteral("Prod");
inline const QString Foto = QStringLiteral("Foto");
inline const QString CEP = QStringLiteral("CEP");
inline const QString Test = QStringLiteral("Test");
inline const QString Others = QStringLiteral("Others");
/** The state blood system's client; not in the template, the site adds it. */
inline const QString SHT = QStringLiteral("SHT");

// keys
inline const QString Version = QStringLiteral("Version");
inline const QString OptionsName = QStringLiteral("OptionsName");
inline const QString Name = QStringLiteral("Name");
inline const QString ModoOptions = QStringLiteral("ModoOptions");
inline const QString Modo = QStringLiteral("Modo");
inline const QString Description = QStringLiteral("Description");
inline const QString Directory = QStringLiteral("Directory");
inline const QString UserName = QStringLiteral("UserName");
inline const QString Server = QStringLiteral("Server");
inline const QString UserPassword = QStringLiteral("UserPassword");
/** The database password used when UserPassword is "Default"; not in the
 *  template, the site adds it when it uses that word. */
inline const QString DefaultPassword = QStringLiteral("DefaultPassword");
inline const QString Connect = QStringLiteral("Connect");
/** Seconds a connection through a server may take while the server
 *  answers, the attachment included (0 waits without limit; the user may
 *  give up meanwhile). A server that stops answering is given up sooner
 *  (DbConnection::open). */
inline const QString ConnectTimeout = QStringLiteral("ConnectTimeout");
/** Seconds a call on an open connection through a server may wait for the
 *  server's answer (60 when absent; 0 waits without limit): past it the
 *  connection is cut, the action told as not done, and the program
 *  connects again at a later action once the server answers. The searches
 *  and reports, which show their wait with Cancelar, are not bound. */
inline const QString StatementTimeout = QStringLiteral("StatementTimeout");
inline const QString ZelboUrl = QStringLiteral("ZelboUrl");
inline const QString DocumentReport = QStringLiteral("DocumentReport");
inline const QString DelTemp = QStringLiteral("DelTemp");
inline const QString UpdatePath = QStringLiteral("UpdatePath");
inline const QString ReportPath = QStringLiteral("ReportPath");
/** The publisher's key that the self-update checks signatures with; not in
 *  the template, the site adds it. */
inline const QString UpdatePublicKey = QStringLiteral("UpdatePublicKey");
/** Largest executable the self-update accepts, in MB (default 200), and the
 *  time the whole update may take, in seconds (default 300); not in the
 *  template, the site adds them. */
inline const QString UpdateMaxSize = QStringLiteral("UpdateMaxSize");
inline const QString UpdateTimeLimit = QStringLiteral("UpdateTimeLimit");
/** Site texts of the acknowledgements window (section Others, names
 *  separated by ";"), and the three dashboard addresses of the analysis
 *  window; not in the template, empty unless the site adds them. */
inline const QString Idealizadores = QStringLiteral("Idealizadores");
inline const QString Colaboradores = QStringLiteral("Colaboradores");
inline const QString Analise1 = QStringLiteral("Analise1");
inline const QString Analise2 = QStringLiteral("Analise2");
inline const QString Analise3 = QStringLiteral("Analise3");

// section SHT: per environment (suffix Prod or Test) the client identifier
// and secret at the authentication centre and the two base addresses
// (scheme, host and port, e.g. https://auth.example:443); the paths
// "/centralautenticacao" and "/sesa/shtnovo" are added by the client.
inline const QString ShtClientId = QStringLiteral("ClientId");
inline const QString ShtClientSecret = QStringLiteral("ClientSecret");
inline const QString ShtAuthBase = QStringLiteral("AuthBase");
inline const QString ShtApiBase = QStringLiteral("ApiBase");
/** The blood bank's own code (two digits) and the site's agency code (four
 *  digits) in the state system. */
inline const QString CodigoBancoSHT = QStringLiteral("CodigoBancoSHT");
inline const QString CodigoAgenciaSHT = QStringLiteral("CodigoAgenciaSHT");
/** The consumerId header of every API call; default ShtConsumerIdDefault. */
inline const QString ShtConsumerId = QStringLiteral("consumerId");
inline const QString ShtConsumerIdDefault = QStringLiteral("VCPINRSAXLR");
/** Seconds an exchange with the state system may take; default 30. */
inline const QString ShtTimeout = QStringLiteral("Timeout");

} // namespace IniKeys
