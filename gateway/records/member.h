#pragma once
// Request and reply records of the member operation(s).
