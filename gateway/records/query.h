#pragma once
// Request and reply records of the query operation(s).
