/*
 * Two lists that apply the caller's macro to each entry; MODULE must accept one or two arguments.
 */
#pragma once
#define QUARN_MODULE_LIST(MODULE) \
    MODULE(Alpha, Beta)           \
    MODULE(Beta)
#define QUARN_MODULE_FOLDER_LIST(FOLDER) \
    FOLDER(Gamma)
