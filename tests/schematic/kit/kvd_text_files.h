// The design environment's text files for the tests: a symbol library and a divider drawn with it.
#pragma once

#include <string>

namespace orvane::kvd {

// A resistor and a voltage source, each with its pins one above the other, 60 library units apart.
inline const std::string kPartsLibrary = R"(*version 5.11 1
@index
symloc res 1
symloc vsrc 2
*symbol res b
d Resistor
@attributes
a 0 s 0 0 30 0 hln 100 refdes=R?
a 0 s 0 0 30 25 hln 100 value=1k
a 0 s 0 0 0 0 hln 100 template=R%1 %2
@pins
p 0 0 0 xn 0 1 n 0 0 d
p 0 0 0 xn 0 2 n 0 60 v
@graphics
r 0 -5 10 5 50
*symbol vsrc
@attributes
a 0 s 0 0 30 0 hln 100 refdes=V?
a 0 s 0 0 0 0 hln 100 template=V%p %m
@pins
p 0 0 0 xn 0 m n 0 60 v
p 0 0 0 xn 0 p n 0 0 d
@graphics
c 0 0 30 15
)";

// 10 V over 1k and 3k, with the net "out" between them and the ground as a port AGND.
inline const std::string kDividerText = R"(*version 5.11 2
@libraries
parts [symbols of the test]
@ports
port 0 AGND 0 60
port 0 AGND 80 120
port 0 n1 80 60
a 0 s 0 0 0 0 hln 0 LABEL=out
@parts
part 1 vsrc 0 0 h
a 0 s 0 0 20 0 hln 100 refdes=V1
a 0 s 0 0 20 25 hln 100 dc=10
part 2 res 80 0 h
a 0 s 0 0 20 0 hln 100 refdes=R1
a 0 s 0 0 20 25 hln 100 value=1k
part 3 res 80 60 h
a 0 s 0 0 20 0 hln 100 refdes=R2
a 0 s 0 0 20 25 hln 100 value=3k
@conn
s 0 0 80 0
@graphics
t 1 t 0 0 150 0 0
a divider
)";

}  // namespace orvane::kvd
