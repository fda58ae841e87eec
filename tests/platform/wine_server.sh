#!/bin/sh
# Starts or stops the one persistent Wine server that a test run shares.
#   wine_server.sh start|stop PREFIX WINE WINESERVER
# WINE and WINESERVER are scripts that run Wine and its server in PREFIX.
# The first start makes the prefix, which takes some 15 s.
set -eu
action=$1 prefix=$2 wine=$3 wineserver=$4
case $action in
  start)
    # The server cannot start in a folder that is not there yet.
    mkdir -p "$prefix"
    # Neither the server nor the services that start with the prefix (and
    # live as long as the server) may hold a pipe of ctest's: it would wait
    # for them to the end of its time limit.
    "$wineserver" -p < /dev/null > /dev/null 2>&1
    "$wine" cmd /c echo < /dev/null > /dev/null 2>&1
    ;;
  stop)
    # Nothing to stop is no failure: the start may not have got that far.
    "$wineserver" -k < /dev/null > /dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine_server.sh start|stop PREFIX WINE WINESERVER"
    exit 1
    ;;
esac
