# cmake -DPAGE=<document> -DSOURCE=<file> -DLANGUAGE=<fence language> -P docquotes.cmake
# A page that shows a file which the tests build shows the whole of it, as it is: fails
# unless PAGE holds the text of SOURCE as one fenced block.
file(READ "${PAGE}" page)
file(READ "${SOURCE}" text)
string(FIND "${page}" "```${LANGUAGE}\n${text}```\n" at)
if(at LESS 0)
    message(FATAL_ERROR "${PAGE} does not show ${SOURCE} as it is, in a ```${LANGUAGE} block")
endif()
