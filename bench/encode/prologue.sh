# Shared by the encoder's bench scripts that take one BUILD_DIR (sourced, not
# run): checks the argument, sets `encode` to that build's orvane-encode and
# `work` to a scratch folder that is removed on exit.
#
#   source "$(dirname "$0")/prologue.sh"
# shellcheck shell=bash

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
encode=$1/tools/encode/orvane-encode
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
