#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The strip the package build uses: besides the symbols, it drops the compiler's
# .comment and .note sections, as Debian's own packaging does.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
