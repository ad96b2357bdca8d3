# SPDX-License-Identifier: Apache-2.0
# The release of libVarnel that this module belongs to: the package's version
# (pyproject.toml reads it here), and the C library's release it was made for.
__version__ = "1.0.0.0"
