-- The letters' list of donations to print reads those marked to send.
CREATE INDEX IX_DOACAO_ENVIAR_CARTA ON DOACAO (ENVIAR_CARTA);

COMMIT;
