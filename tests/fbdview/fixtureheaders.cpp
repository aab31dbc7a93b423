// The fixture plug-ins' precompiled headers are made with this file.
