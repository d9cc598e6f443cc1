#!/usr/bin/env bash
# Starts Debian's Firebird server on 127.0.0.1 when it is not running, for the
# tests that open a database through the network.
set -euo pipefail
command -v fbguard >/dev/null || [[ -x /usr/sbin/fbguard ]] || exit 1
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    if [[ $(id -u) -eq 0 ]]; then
        su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
    else
        sudo -u firebird /usr/sbin/fbguard -daemon -forever
    fi
    for _ in $(seq 1 50); do
        (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && exit 0
        sleep 0.2
    done
    exit 1
fi
