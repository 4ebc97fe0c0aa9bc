// Compiled only so that the Qt Test programs' precompiled headers have a target that owns them.
